#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/linux/TesseractRecognizer.h"
#include "tests/tesseract/TextScene.h"

namespace tarvolen {
namespace {

using linux_backend::TesseractOptions;
using linux_backend::TesseractRecognizer;
using testing::Colour;
using testing::TextScene;

const TextRecognitionRequest request{RecognitionLevel::accurate, {"tr-TR", "en-US"}, true, 1};
const Colour paper{245, 245, 245}, ink{30, 30, 30}, night{36, 38, 44}, chalk{235, 235, 235};

TesseractOptions withRecognizers(int n) {
  TesseractOptions options;
  options.parallelRecognizers = n;
  return options;
}

// One recogniser for all tests: engines are costly to start and meant to be reused.
TesseractRecognizer& recognizer() {
  static TesseractRecognizer r(withRecognizers(2));
  return r;
}

Rect pixels(const Rect& normalised, const Image& image) {
  return Rect(normalised.minX() * image.width, (1 - normalised.maxY()) * image.height,
              normalised.width() * image.width, normalised.height() * image.height);
}

// `count` equal bands of the image read from the middle outwards; every band must be handed on
// once.
std::vector<std::shared_ptr<const TextCandidate>> readInBands(TesseractRecognizer& r,
                                                              const Image& image, int count) {
  std::vector<ImageBand> bands;
  for (int i = count / 2, step = 1; bands.size() < static_cast<std::size_t>(count); ++step) {
    bands.push_back(ImageBand{image.height * i / count, image.height * (i + 1) / count});
    i += step % 2 ? -step : step;
  }
  std::vector<int> handed(bands.size());
  std::vector<std::shared_ptr<const TextCandidate>> lines;
  r.recognizeBands(image, request, bands, [&](std::size_t band, TextRecognizer::Candidates found) {
    ++handed.at(band);
    for (const auto& line : found) {
      EXPECT_EQ(bandOfLine(*line, image.height, bands), band) << line->string();
      lines.push_back(line);
    }
  });
  EXPECT_EQ(handed, std::vector<int>(bands.size(), 1));
  return lines;
}

TEST(TesseractRecognizer, MapsLanguageTagsToItsData) {
  struct Case {
    std::vector<std::string> tags;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{{{"tr-TR", "en-US"}, "tur+eng"},
                                         {{"en-GB"}, "eng"},
                                         {{"TR", "tr_TR", "en"}, "tur+eng"},
                                         {{"xx-YY", "tr-TR"}, "tur"},
                                         {{}, "eng"}})
    EXPECT_EQ(TesseractRecognizer::tesseractLanguages(c.tags), c.expected);
}

TEST(TesseractRecognizer, ReadsTurkishAndEnglishInSeveralFontsSizesAndPolarities) {
  struct Style {
    std::string font;
    int size;
    bool dark;
  };
  std::vector<Style> styles;
  for (const auto& font : TextScene::fontFiles())
    for (int size : {11, 13, 16, 20}) styles.push_back({font, size, size % 2 == 1});
  int words = 0, exact = 0;
  for (const auto& style : styles) {
    SCOPED_TRACE(style.font + " " + std::to_string(style.size) + (style.dark ? " dark" : ""));
    TextScene scene(760, 120, style.dark ? night : paper);
    Colour colour = style.dark ? chalk : ink;
    scene.draw(24, 20, "İstanbul Işık Çağrı Şişli", style.font, style.size, colour);
    scene.draw(24, 70, "Open the network settings", style.font, style.size, colour);
    auto score = scene.score(recognizer().recognize(scene.image(), request));
    EXPECT_EQ(score.found, score.words);
    EXPECT_EQ(score.repeated, 0);
    words += score.words;
    exact += score.exact;
    for (const auto& miss : score.misses) ADD_FAILURE() << "not exact: " << miss;
  }
  EXPECT_GE(exact, words * 97 / 100);
}

// Headings in large bold type: a block of such a line is mostly ink, and the bars of F, T, E and Z
// fill whole rows of it; neither must be taken for the background.
TEST(TesseractRecognizer, LargeBoldHeadingsKeepTheirStrokes) {
  for (const std::string bold : {"dejavu/DejaVuSans-Bold.ttf", "dejavu/DejaVuSerif-Bold.ttf"})
    for (int size : {30, 37, 48})
      for (bool dark : {false, true}) {
        SCOPED_TRACE(bold + " " + std::to_string(size) + (dark ? " dark" : ""));
        TextScene scene(1200, 200, dark ? night : paper);
        scene.draw(30, 20, "Firefox Tema Eklentileri", bold, size, dark ? chalk : ink);
        scene.draw(30, 40 + TextScene::lineHeight(bold, size), "Zaman Ayarları Güncelleme", bold,
                   size, dark ? chalk : ink);
        auto score = scene.score(recognizer().recognize(scene.image(), request));
        EXPECT_EQ(score.exact, score.words);
        for (const auto& miss : score.misses) ADD_FAILURE() << "not exact: " << miss;
      }
}

TEST(TesseractRecognizer, BoxesACharacterRangeOnTheDrawnCharacters) {
  for (bool dark : {false, true}) {
    TextScene scene(900, 200, dark ? night : paper);
    scene.draw(130, 70, "Çağrı İstanbul merkezi", "dejavu/DejaVuSans.ttf", 15, dark ? chalk : ink);
    Image image = scene.image();
    auto lines = recognizer().recognize(image, request);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& text = lines[0]->string();
    ASSERT_EQ(text, "Çağrı İstanbul merkezi");

    // "stan": İ is two bytes, so bytes [11, 15) of the line, characters 1 … 4 of the word.
    const auto& word = scene.words()[1];
    auto at = text.find("stan");
    auto box = lines[0]->boundingBox(TextRange{at, at + 4});
    ASSERT_TRUE(box);
    Rect b = pixels(*box, image);
    EXPECT_NEAR(b.minX(), word.characters[1].minX(), 3);
    EXPECT_NEAR(b.maxX(), word.characters[4].maxX(), 3);
    // Grown to the line: as tall as the capitals and descenders around it, inside the line's
    // height.
    EXPECT_GE(b.minY(), word.box.minY() - 2);
    EXPECT_LE(b.maxY(), word.box.maxY() + 2);
    EXPECT_GE(b.height(), 0.6 * word.box.height());

    // Whole words, the first starting the line.
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& drawn = scene.words()[i];
      auto begin = text.find(drawn.text);
      auto wordBox = lines[0]->boundingBox(TextRange{begin, begin + drawn.text.size()});
      ASSERT_TRUE(wordBox);
      Rect w = pixels(*wordBox, image);
      EXPECT_NEAR(w.minX(), drawn.box.minX(), 3) << drawn.text;
      EXPECT_NEAR(w.maxX(), drawn.box.maxX(), 3) << drawn.text;
    }
    // The space between words has no ink of its own, and ranges outside the text have no box.
    EXPECT_FALSE(lines[0]->boundingBox(TextRange{text.find(' '), text.find(' ') + 1}));
    EXPECT_FALSE(lines[0]->boundingBox(TextRange{text.size(), text.size() + 1}));
    EXPECT_FALSE(lines[0]->boundingBox(TextRange{3, 3}));
  }
}

TEST(TesseractRecognizer, LinesAcrossBandEdgesAreReadOnceAndCompletely) {
  // Many short lines from top to bottom, so that some straddle every band edge.
  TextScene scene(640, 1000, paper);
  static const std::vector<std::string> words{"Dosya",   "Düzen", "Görünüm", "Yardım", "Pencere",
                                              "Ayarlar", "İleti", "Klasör",  "Belge"};
  std::size_t n = 0;
  for (double y = 8; y < 980; y += 19, ++n)
    scene.draw(20 + static_cast<double>(n % 3) * 150, y,
               words[n % words.size()] + " " + words[(n + 4) % words.size()],
               "liberation/LiberationSans-Regular.ttf", 13, ink);
  for (int recognizers : {1, 3, 4}) {
    TesseractRecognizer banded(withRecognizers(recognizers));
    auto lines = banded.recognize(scene.image(), request);
    auto score = scene.score(lines);
    EXPECT_EQ(score.found, score.words) << recognizers;
    EXPECT_EQ(score.repeated, 0) << recognizers;
    EXPECT_EQ(lines.size(), n) << recognizers;
  }
  // The searcher's bands, the middle first, each handed on as it is read; one band alone is read
  // in parts by the two recognisers.
  for (int bands : {8, 1}) {
    auto lines = readInBands(recognizer(), scene.image(), bands);
    auto score = scene.score(lines);
    EXPECT_EQ(score.found, score.words) << bands;
    EXPECT_EQ(score.repeated, 0) << bands;
    EXPECT_EQ(lines.size(), n) << bands;
  }
}

TEST(TesseractRecognizer, ALineTallerThanTheBandOverlapIsReadOnceAndBoxedOnItsOwnRows) {
  // Two bands meet at row 500; the 44-pixel line across the edge is taller than their overlap.
  TextScene scene(900, 1000, paper);
  const std::string font = "liberation/LiberationSans-Regular.ttf";
  scene.draw(40, 470, "Büyük başlık", font, 40, ink);
  const double below = 470 + TextScene::lineHeight(font, 40) + 8;
  scene.draw(40, below, "küçük satır altta", font, 15, ink);
  TesseractRecognizer banded(withRecognizers(2));
  const Image image = scene.image();
  for (bool handedOn : {false, true}) {
    auto lines = handedOn ? readInBands(banded, image, 2) : banded.recognize(image, request);
    int titles = 0;
    for (const auto& line : lines) {
      const std::string& text = line->string();
      auto at = text.find("başlık");
      if (at == std::string::npos) continue;
      ++titles;
      const auto& drawn = scene.words()[1];
      auto box = line->boundingBox(TextRange{at, at + std::string("başlık").size()});
      ASSERT_TRUE(box);
      Rect b = pixels(*box, image);
      EXPECT_GE(b.minY(), drawn.box.minY() - 2);
      EXPECT_LE(b.maxY(), below);  // never down onto the small line
      EXPECT_GE(b.height(), 0.6 * drawn.box.height());
    }
    EXPECT_EQ(titles, 1) << handedOn;
    EXPECT_EQ(scene.score(lines).found, scene.score(lines).words) << handedOn;
  }
}

// Two terminal windows on a mid-grey full-HD desktop: a tiny line in one near the top, a larger one
// in the other, whose window moves across the searcher's band edges at rows 405, 540, 675 and 810.
// Each window is framed with a flat title bar, or as the window manager here draws it: a one-pixel
// border and a title bar whose shade falls row by row down to a dark rule.
TEST(TesseractRecognizer, WhiteWindowsOnAGreyDesktopAreReadInEveryPlace) {
  const Colour desktop{128, 128, 128}, window{255, 255, 255}, title{196, 212, 236}, black{0, 0, 0};
  const std::string mono = "dejavu/DejaVuSansMono.ttf";
  struct Case {
    double windowTop;
    const char* place;  // of the larger line (26 rows below its window's top, 19 high)
  };
  const std::vector<Case> cases{
      {300, "inside the third band"},
      {400, "inside the fourth band, its window's top just above the edge"},
      {500, "on the fourth band's lower half, the cursor right under it"},
      {550, "inside the fifth band, its window's top just below the edge"},
      {575, "inside the fifth band, its window's top 35 rows below the edge"},
      {585, "in the middle of the fifth band"},
      {628, "just above the edge"},
      {650, "from the edge on"},
      {662, "just below the edge"},
      {725, "in the sixth band, its window's top below the edge"},
      {800, "inside the seventh band, its window's top just above the edge"}};
  auto frame = [&](TextScene& scene, const Rect& area, bool shaded) {
    if (!shaded) {
      scene.fill(area, window);
      scene.fill(Rect(area.minX(), area.minY(), area.width(), 20), title);
      return;
    }
    scene.fill(area, Colour{89, 89, 89});
    scene.fill(area.insetBy(1, 1), window);
    for (int row = 0; row < 20; ++row) {
      auto shade = static_cast<std::uint8_t>(206 - row * 52 / 19);
      scene.fill(Rect(area.minX() + 1, area.minY() + 1 + row, area.width() - 2, 1),
                 Colour{shade, shade, shade});
    }
    scene.fill(Rect(area.minX() + 1, area.minY() + 21, area.width() - 2, 1), Colour{113, 113, 113});
  };
  for (int recognizers : {2, 8}) {
    TesseractRecognizer banded(withRecognizers(recognizers));
    for (bool shaded : {false, true})
      for (const auto& c : cases) {
        TextScene scene(1920, 1080, desktop);
        frame(scene, Rect(900, 50, 366, 160), shaded);
        scene.draw(904, 72, "xterm de Kestane yazisi", mono, 10, black);
        frame(scene, Rect(200, c.windowTop, 604, 170), shaded);
        const double line = c.windowTop + 26;
        scene.draw(202, line, "buyuk Kestane yazisi", mono, 19, black);
        scene.fill(Rect(202, line + TextScene::lineHeight(mono, 19), 11, 22), black);  // the cursor
        std::string read;
        int found = 0;
        for (const auto& l : readInBands(banded, scene.image(), 8)) {
          read += "«" + l->string() + "» ";
          found += l->string().find("Kestane") != std::string::npos;
        }
        EXPECT_EQ(found, 2) << c.place << (shaded ? ", shaded title bar, " : ", flat title bar, ")
                            << recognizers << " recognisers: " << read;
      }
  }
}

TEST(TesseractRecognizer, BlankPicturesAndBordersGiveNoLines) {
  TextScene empty(800, 600, paper);
  EXPECT_TRUE(recognizer().recognize(empty.image(), request).empty());

  // Window frames alone: segmentation may see lines there, but never with text.
  TextScene frames(800, 600, paper);
  frames.fill(Rect(40, 40, 700, 2), ink);
  frames.fill(Rect(40, 40, 2, 500), ink);
  frames.fill(Rect(100, 300, 600, 1), Colour{120, 120, 120});
  for (const auto& line : recognizer().recognize(frames.image(), request))
    EXPECT_NE(line->string().find_first_not_of(' '), std::string::npos);

  EXPECT_TRUE(recognizer().recognize(Image{}, request).empty());
}

}  // namespace
}  // namespace tarvolen
