#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/Fingerprint.h"
#include "recognition/OCRSearcher.h"
#include "tests/tesseract/TextScene.h"

namespace tarvolen {
namespace {

using testing::Colour;
using testing::TextScene;

constexpr int width = 1920, height = 1080;
const Colour paper{246, 246, 246}, ink{28, 28, 30};

std::vector<std::uint8_t> fingerprintOf(const TextScene& scene) {
  return grayThumbnail(scene.image(), fingerprintWidth, fingerprintHeight(width, height)).value();
}

// A full-HD screen with a 13-pixel line of interface text at `top`, and `typed` after it.
TextScene screen(double top, const std::string& typed, const std::string& font) {
  TextScene scene(width, height, paper);
  scene.draw(600, 400, "Ayarlar Görünüm Pencere", font, 13, ink);  // a line in another band
  scene.draw(700, top, "Dosya adı: rapor" + typed, font, 13, ink);
  return scene;
}

TEST(DrawnTextFingerprint, OneTypedLetterChangesItsBandOnly) {
  const int bands = OCRSearcher::bandCount(height);
  const int far = 6;  // rows 810 … 945 hold no text
  // Inside a band, and on the edge between the second and the third (row 270).
  for (double top : {60.0, 262.0}) {
    for (const auto& font : TextScene::fontFiles()) {
      auto plain = screen(top, "", font);
      auto before = fingerprintOf(plain);
      const Rect& line = plain.words().back().box;
      int band = static_cast<int>(line.midY() * bands / height);
      for (const std::string letter : {".", ",", "i", "l", "r", "m", "W", "ş"}) {
        auto after = fingerprintOf(screen(top, letter, font));
        EXPECT_TRUE(fingerprintsDiffer(bandFingerprint(before, band, bands),
                                       bandFingerprint(after, band, bands)))
            << "'" << letter << "' in " << font << " at row " << top;
        EXPECT_FALSE(fingerprintsDiffer(bandFingerprint(before, far, bands),
                                        bandFingerprint(after, far, bands)))
            << "'" << letter << "' in " << font << " at row " << top;
      }
    }
  }
}

}  // namespace
}  // namespace tarvolen
