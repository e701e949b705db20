#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Image.h"
#include "platform/TextRecognizer.h"

namespace tarvolen::testing {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// One drawn word with the pixel boxes of its characters (advance boxes over the line's height).
struct SceneWord {
  std::string text;
  Rect box;
  std::vector<Rect> characters;  // one per character of `text`
};

// What recognition found of a scene's words.
struct SceneScore {
  int words = 0;
  int found = 0;         // a recognised word lies on the drawn word
  int exact = 0;         // ... and reads exactly the same
  int repeated = 0;      // more than one recognised word lies on the drawn word
  int turkish = 0;       // drawn words with a letter of the Turkish alphabet outside ASCII
  int turkishExact = 0;  // ... read exactly
  std::vector<std::string> misses;  // "drawn → read" for every word not read exactly

  double recall() const { return words ? static_cast<double>(found) / words : 0; }
  double exactRate() const { return words ? static_cast<double>(exact) / words : 0; }
  double turkishExactRate() const {
    return turkish ? static_cast<double>(turkishExact) / turkish : 0;
  }
};

// Text drawn with Qt into an in-memory picture whose word positions are known.
class TextScene {
 public:
  TextScene(int width, int height, Colour background);
  ~TextScene();
  TextScene(TextScene&&) noexcept;
  TextScene& operator=(TextScene&&) noexcept;

  // The font files drawn with; each name is a file under /usr/share/fonts/truetype.
  static std::vector<std::string> fontFiles();

  void fill(const Rect& area, Colour colour);
  // Draws `text` (UTF-8, words separated by single spaces) with the top of its line at (x, y);
  // returns the width drawn.
  double draw(double x, double y, const std::string& text, const std::string& fontFile,
              int pixelSize, Colour colour);
  // The height of one line of that font.
  static double lineHeight(const std::string& fontFile, int pixelSize);

  Image image() const;
  const std::vector<SceneWord>& words() const { return words_; }

  // Scores recognised lines against the drawn words; boxes are normalised as the recogniser gives
  // them.
  SceneScore score(const std::vector<std::shared_ptr<const TextCandidate>>& lines) const;

  // A screen of dense interface text: a menu bar, a list, paragraphs, buttons and a dark window,
  // with text from 11 to 16 pixels in several fonts, Turkish capitals among it.
  static TextScene denseScreen(int width, int height);

 private:
  struct Painting;
  std::unique_ptr<Painting> painting_;
  std::vector<SceneWord> words_;
};

}  // namespace tarvolen::testing
