#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "backends/fake/FakeScreenCapture.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/FakeTextRecognizer.h"
#include "backends/fake/ManualRuntime.h"
#include "recognition/Fingerprint.h"
#include "recognition/OCRSearcher.h"

namespace tarvolen {
namespace {

using fake::FakeScreenCapture;
using fake::FakeTextCandidate;
using fake::FakeTextRecognizer;

constexpr ProcessID ownPid = 4242;

ShareableDisplay display(DisplayID id, int width, int height, Rect frame) {
  return ShareableDisplay{id, width, height, frame};
}

class OCRSearcherScan : public ::testing::Test {
 protected:
  OCRSearcherScan() {
    // Every recognition names the gray level it saw, so each line says which picture it came from.
    recognizer.respond = [this](const Image& image) {
      ++recognitions;
      FakeTextRecognizer::Candidates lines;
      auto level = std::to_string(image.pixels.empty() ? -1 : image.pixels[0]);
      lines.push_back(std::make_shared<FakeTextCandidate>("first " + level, Rect(0, 0.5, 1, 0.1)));
      lines.push_back(std::make_shared<FakeTextCandidate>("second " + level, Rect(0, 0.1, 1, 0.1)));
      return lines;
    };
  }

  // Runs one whole scan; the completion must come exactly once, after every part.
  std::vector<OCRLine> scan(ScreenReader::UnreadParts unread = ScreenReader::UnreadParts::leftOut) {
    int calls = 0;
    std::vector<OCRLine> result;
    parts.clear();
    searcher.recognizeScreens(
        unread,
        [&](std::vector<OCRLine> lines) {
          EXPECT_EQ(calls, 0) << "a part after the end";
          parts.push_back(texts(lines));
        },
        [&](std::vector<OCRLine> lines) {
          ++calls;
          result = std::move(lines);
        });
    runtime.runUntilIdle();
    EXPECT_EQ(calls, 1);
    return result;
  }

  static std::vector<std::string> texts(const std::vector<OCRLine>& lines) {
    std::vector<std::string> result;
    for (const auto& line : lines) result.push_back(line.candidate->string());
    return result;
  }

  void showOneDisplay(std::uint8_t gray) {
    capture.content = ShareableContent{{}, {main}};
    capture.pictures[main.displayID] = FakeScreenCapture::solid(640, 400, gray);
  }

  fake::ManualRuntime runtime;
  FakeScreenCapture capture;
  fake::FakeScreens screens;
  fake::FakeTextRecognizer recognizer;
  OCRSearcherCache cache;
  OCRSearcher searcher{runtime, capture, screens, recognizer, ownPid, cache};
  int recognitions = 0;
  std::vector<std::vector<std::string>> parts;  // the texts of every part handed on, in order

  ShareableDisplay main = display(1, 640, 400, Rect(0, 0, 640, 400));
  ShareableDisplay side = display(2, 800, 600, Rect(640, -100, 800, 600));
};

TEST_F(OCRSearcherScan, WithoutPermissionNothingIsCaptured) {
  showOneDisplay(10);
  capture.isAllowed = false;
  EXPECT_TRUE(scan().empty());
  EXPECT_EQ(capture.contentRequests, 0);
  EXPECT_TRUE(capture.requests.empty());
}

TEST_F(OCRSearcherScan, FailedContentQueryGivesNothing) {
  showOneDisplay(10);
  capture.content.reset();
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(capture.requests.empty());
}

TEST_F(OCRSearcherScan, RecognisesDisplaysInOrderWithTheSettingsAndWithoutOwnWindows) {
  ShareableApplication own{ownPid, "org.tarvolen", "Tarvolen"};
  ShareableApplication other{17, "org.example", "Example"};
  capture.content = ShareableContent{{other, own}, {main, side}};
  capture.pictures[1] = FakeScreenCapture::solid(8, 8, 10);
  capture.pictures[2] = FakeScreenCapture::solid(8, 8, 20);

  auto lines = scan();
  EXPECT_EQ(texts(lines),
            (std::vector<std::string>{"first 10", "second 10", "first 20", "second 20"}));
  EXPECT_EQ(lines[0].displayFrame, main.frame);
  EXPECT_EQ(lines[3].displayFrame, side.frame);
  ASSERT_FALSE(capture.requests.empty());
  for (const auto& request : capture.requests) {
    EXPECT_EQ(request.filter.excludingApplications, std::vector<ShareableApplication>{own});
    EXPECT_FALSE(request.configuration.showsCursor);
  }
  ASSERT_EQ(recognizer.calls.size(), 2u);
  const auto& request = recognizer.calls[0].request;
  EXPECT_EQ(request.recognitionLevel, RecognitionLevel::accurate);
  EXPECT_EQ(request.recognitionLanguages, (std::vector<std::string>{"tr-TR", "en-US"}));
  EXPECT_TRUE(request.usesLanguageCorrection);
  EXPECT_EQ(request.maximumCandidates, 1);
}

TEST_F(OCRSearcherScan, CapturesAtThePointSizeTimesTheBackingScale) {
  struct Case {
    int width, height;
    std::optional<double> scale;  // nothing: no screen with that number
    int pixelsWide, pixelsHigh;
  };
  DisplayID id = 10;  // a new display each time, so that nothing comes from the cache
  for (auto c : std::vector<Case>{{1512, 982, 2.0, 3024, 1964},
                                  {1512, 982, std::nullopt, 3024, 1964},
                                  {1366, 768, 1.5, 2049, 1152},
                                  {1001, 601, 1.25, 1251, 751},  // truncated, not rounded
                                  {1920, 1080, 1.0, 1920, 1080}}) {
    capture.requests.clear();
    screens.list = {ScreenDescription{99, Rect(), Rect(), 3.0}};
    ++id;
    if (c.scale) screens.list.push_back(ScreenDescription{id, Rect(), Rect(), *c.scale});
    capture.content = ShareableContent{{}, {display(id, c.width, c.height, Rect())}};
    scan();
    auto full = capture.fullCaptures();
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].configuration, (StreamConfiguration{c.pixelsWide, c.pixelsHigh, false}))
        << c.width << "×" << c.height;
  }
}

TEST_F(OCRSearcherScan, AFailingDisplayLeavesTheOthersLines) {
  capture.content = ShareableContent{{}, {main, side}};
  capture.pictures[1] = FakeScreenCapture::solid(8, 8, 10);
  capture.pictures[2] = FakeScreenCapture::solid(8, 8, 20);
  capture.fails = [](const FakeScreenCapture::Request& r) {
    return r.filter.display.displayID == 1 && r.configuration.width != 320;
  };
  auto lines = scan();
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"first 20", "second 20"}));
  EXPECT_EQ(lines[0].displayFrame, side.frame);
  EXPECT_FALSE(cache.lookup(1));
  EXPECT_TRUE(cache.lookup(2));
}

TEST_F(OCRSearcherScan, UnchangedDisplayReusesItsLinesWithoutAFullCapture) {
  showOneDisplay(10);
  auto first = scan();
  ASSERT_EQ(first.size(), 2u);
  capture.requests.clear();

  auto second = scan();
  EXPECT_EQ(second, first);  // the very same candidates
  EXPECT_TRUE(capture.fullCaptures().empty());
  EXPECT_EQ(recognitions, 1);
}

TEST_F(OCRSearcherScan, ReuseKeepsTheFingerprintOfTheLastRecognition) {
  // Each step darkens one more 2 × 2 block (one fingerprint cell) of the top band by 5: close to
  // the step before, but the drift from the last reading crosses the threshold at the third.
  auto picture = [](int blocks) {
    Image image = FakeScreenCapture::solid(640, 400, 100);
    for (int b = 0; b < blocks; ++b)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          image.pixels[static_cast<std::size_t>(dy * 640 + b * 40 + dx)] = 95;
    return image;
  };
  capture.content = ShareableContent{{}, {main}};
  capture.pictures[1] = picture(0);
  scan();
  auto stored = cache.lookup(1);
  ASSERT_TRUE(stored);

  capture.pictures[1] = picture(1);
  scan();
  EXPECT_EQ(recognitions, 1);
  EXPECT_EQ(cache.lookup(1), stored);

  capture.pictures[1] = picture(2);
  scan();
  EXPECT_EQ(recognitions, 2);
  auto replaced = cache.lookup(1);
  ASSERT_TRUE(replaced);
  auto fresh = grayThumbnail(picture(2), 320, 200).value();
  EXPECT_EQ(replaced->bands[0].fingerprint, bandFingerprint(fresh, 0, OCRSearcher::bandCount(400)));
}

TEST_F(OCRSearcherScan, ChangedContentOrShapeIsRecognisedAgain) {
  showOneDisplay(10);
  scan();
  capture.pictures[1] = FakeScreenCapture::solid(640, 400, 60);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"first 60", "second 60"}));

  capture.content = ShareableContent{{}, {display(1, 640, 480, main.frame)}};
  scan();
  EXPECT_EQ(recognitions, 3);
  auto entry = cache.lookup(1);
  ASSERT_EQ(entry->bands.size(), static_cast<std::size_t>(OCRSearcher::bandCount(480)));
  auto fresh = grayThumbnail(FakeScreenCapture::solid(640, 480, 60), 320, 240).value();
  EXPECT_EQ(entry->bands[0].fingerprint, bandFingerprint(fresh, 0, OCRSearcher::bandCount(480)));
}

TEST_F(OCRSearcherScan, AnEmptyRecognitionIsCachedLikeAnyOther) {
  showOneDisplay(10);
  recognizer.respond = [this](const Image&) {
    ++recognitions;
    return FakeTextRecognizer::Candidates{};
  };
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(scan().empty());
  EXPECT_EQ(recognitions, 1);
  auto entry = cache.lookup(1);
  ASSERT_TRUE(entry);
  for (const auto& band : entry->bands) {
    EXPECT_FALSE(band.fingerprint.empty());
    EXPECT_TRUE(band.lines.empty());
  }
}

TEST_F(OCRSearcherScan, FailedFingerprintBypassesTheCacheForThatScan) {
  showOneDisplay(10);
  scan();
  auto stored = cache.lookup(1);
  capture.fails = [](const FakeScreenCapture::Request& r) { return r.configuration.width == 320; };
  capture.pictures[1] = FakeScreenCapture::solid(640, 400, 60);

  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"first 60", "second 60"}));
  EXPECT_EQ(recognitions, 2);
  EXPECT_EQ(cache.lookup(1), stored);

  // Neither used: with the fingerprint back the old picture would match, so it must still be there.
  capture.fails = nullptr;
  capture.pictures[1] = FakeScreenCapture::solid(640, 400, 10);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"first 10", "second 10"}));
  EXPECT_EQ(recognitions, 2);
}

TEST_F(OCRSearcherScan, ReusedLinesFollowAMovedDisplay) {
  showOneDisplay(10);
  scan();
  Rect moved(-640, 200, 640, 400);
  capture.content = ShareableContent{{}, {display(1, 640, 400, moved)}};
  auto lines = scan();
  EXPECT_EQ(recognitions, 1);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line.displayFrame, moved);
}

// One line in the middle of every band, naming its band and the gray it saw there. Screenshots are
// taken at twice the point size (no screen is listed).
FakeTextRecognizer::Candidates linePerBand(const Image& image) {
  FakeTextRecognizer::Candidates lines;
  int count = OCRSearcher::bandCount(image.height / 2);
  for (int band = 0; band < count; ++band) {
    double middle = (band + 0.5) / count;
    auto row = static_cast<std::size_t>(middle * image.height);
    auto gray = image.pixels[row * image.bytesPerRow];
    lines.push_back(std::make_shared<FakeTextCandidate>(
        "band " + std::to_string(band) + " gray " + std::to_string(gray),
        Rect(0, 1 - middle - 0.01, 1, 0.02)));
  }
  return lines;
}

// Rows [top, bottom) of a gray picture in another gray.
Image withRows(Image image, int top, int bottom, std::uint8_t gray) {
  for (int y = top; y < bottom; ++y)
    std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * image.bytesPerRow),
                image.width, gray);
  return image;
}

TEST_F(OCRSearcherScan, OnlyAChangedBandIsReadAgainAndTheOthersKeepTheirLines) {
  recognizer.respond = linePerBand;
  showOneDisplay(100);
  auto first = scan();
  ASSERT_EQ(texts(first),
            (std::vector<std::string>{"band 0 gray 100", "band 1 gray 100", "band 2 gray 100"}));

  capture.pictures[1] = withRows(capture.pictures[1], 300, 400, 50);
  auto second = scan();
  EXPECT_EQ(texts(second),
            (std::vector<std::string>{"band 0 gray 100", "band 1 gray 100", "band 2 gray 50"}));
  EXPECT_EQ(second[0].candidate, first[0].candidate);
  EXPECT_EQ(second[1].candidate, first[1].candidate);
  ASSERT_EQ(recognizer.bandCalls.size(), 2u);
  EXPECT_EQ(recognizer.bandCalls[1], (std::vector<ImageBand>{{533, 800}}));  // of 800 pixel rows

  capture.requests.clear();
  EXPECT_EQ(texts(scan()), texts(second));
  EXPECT_TRUE(capture.fullCaptures().empty());
}

// Two lines in each band: when one changes, only its rows are read again and the band's other line
// keeps its reading; a change over most of a band reads it whole.
TEST_F(OCRSearcherScan, AChangedLineIsReadAgainWithoutTheRestOfItsBand) {
  // In points of a 400-point display: band 0 holds lines at 20–40 and 80–100.
  recognizer.respond = [](const Image& image) {
    auto gray = [&](double point) {
      return std::to_string(image.pixels[static_cast<std::size_t>(point * 2) * image.bytesPerRow]);
    };
    FakeTextRecognizer::Candidates lines;
    for (double top : {20.0, 80.0})
      lines.push_back(std::make_shared<FakeTextCandidate>(
          "line " + std::to_string(static_cast<int>(top)) + " gray " + gray(top + 10),
          Rect(0, 1 - (top + 20) / 400, 1, 20.0 / 400)));
    return lines;
  };
  showOneDisplay(100);
  auto first = scan();
  ASSERT_EQ(texts(first), (std::vector<std::string>{"line 20 gray 100", "line 80 gray 100"}));

  capture.pictures[1] = withRows(capture.pictures[1], 85, 95, 50);  // in the second line
  auto second = scan();
  ASSERT_EQ(recognizer.bandCalls.size(), 2u);
  ASSERT_EQ(recognizer.bandCalls[1].size(), 1u);
  const ImageBand read = recognizer.bandCalls[1][0];
  EXPECT_LE(read.top,
            160);  // the whole line (160–200 of 800 pixel rows), not only its changed rows
  EXPECT_GE(read.bottom, 200);
  EXPECT_GT(read.top, 80);  // the first line is not read again
  EXPECT_EQ(texts(second), (std::vector<std::string>{"line 20 gray 100", "line 80 gray 50"}));
  EXPECT_EQ(second[0].candidate, first[0].candidate);
  // The band's lines as they stand now are what the next change is measured against.
  EXPECT_EQ(texts(scan()), texts(second));

  capture.pictures[1] = withRows(capture.pictures[1], 20, 120, 70);
  auto third = scan();
  ASSERT_EQ(recognizer.bandCalls.size(), 3u);
  EXPECT_EQ(recognizer.bandCalls[2], (std::vector<ImageBand>{{0, 266}}));
  EXPECT_EQ(texts(third), (std::vector<std::string>{"line 20 gray 70", "line 80 gray 70"}));
}

// A line read again alone can come back cut short although little changed; it is then read with its
// band, whose reading stands even when it is short too (text deleted).
TEST_F(OCRSearcherScan, ALineReadAgainAloneThatComesBackCutShortIsReadWithItsBand) {
  bool deleted = false;
  // In points of a 400-point display: band 0 holds lines at 20–40 and 80–100; read on a strip of
  // its own rows, the second line loses its end.
  recognizer.respond = [&](const Image& image) {
    const auto& rows = recognizer.bandCalls.back();
    const bool alone = rows.size() == 1 && rows[0].bottom - rows[0].top < 100;
    auto gray = std::to_string(image.pixels[static_cast<std::size_t>(90 * 2) * image.bytesPerRow]);
    FakeTextRecognizer::Candidates lines;
    lines.push_back(
        std::make_shared<FakeTextCandidate>("line 20", Rect(0, 1 - 40.0 / 400, 1, 20.0 / 400)));
    const bool cut = alone || deleted;
    lines.push_back(
        std::make_shared<FakeTextCandidate>(cut ? "line 80 cut" : "line 80 gray " + gray,
                                            Rect(0, 1 - 100.0 / 400, cut ? 0.3 : 1, 20.0 / 400)));
    return lines;
  };
  showOneDisplay(100);
  ASSERT_EQ(texts(scan()), (std::vector<std::string>{"line 20", "line 80 gray 100"}));

  capture.pictures[1] = withRows(capture.pictures[1], 85, 95, 50);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"line 20", "line 80 gray 50"}));
  ASSERT_EQ(recognizer.bandCalls.size(), 3u);
  EXPECT_GT(recognizer.bandCalls[1][0].top, 80);  // the line alone first
  EXPECT_EQ(recognizer.bandCalls[2], (std::vector<ImageBand>{{0, 266}}));

  deleted = true;
  capture.pictures[1] = withRows(capture.pictures[1], 85, 95, 60);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"line 20", "line 80 cut"}));
  EXPECT_EQ(recognizer.bandCalls.size(), 5u);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"line 20", "line 80 cut"}));
  EXPECT_EQ(recognizer.bandCalls.size(), 5u);  // nothing changed since
}

TEST_F(OCRSearcherScan, InkChangedOnABandEdgeRereadsTheBandItsLineBelongsTo) {
  // Points 133⅓ and 266⅔ part the three bands; points 134 and 135 are band 0's margin row and
  // band 1's own. Band 0's line ends at `lineBottom` (a fraction of the height) and at `lineRight`;
  // ink changes there between columns `left` and `right` (points).
  struct Case {
    double lineBottom, lineRight;
    int left, right;
    ImageBand reread;  // of 800 pixel rows
  } cases[] = {
      {0.30, 1.0, 0, 640, {266, 533}},    // band 0's line ends above: new ink of band 1
      {0.34, 1.0, 0, 640, {0, 266}},      // in band 0's line, which band 1 leaves to it
      {0.34, 0.5, 324, 334, {0, 266}},    // typed just after the end of band 0's line
      {0.34, 0.5, 600, 620, {266, 533}},  // far beside it: band 1's
  };
  for (const auto& c : cases) {
    recognizer.bandCalls.clear();
    cache.store(1, {});
    recognizer.respond = [&](const Image& image) {
      auto lines = linePerBand(image);
      lines[0] = std::make_shared<FakeTextCandidate>("band 0",
                                                     Rect(0, 1 - c.lineBottom, c.lineRight, 0.1));
      return lines;
    };
    showOneDisplay(100);
    scan();
    Image& picture = capture.pictures[1];
    for (int y = 134; y < 136; ++y)
      std::fill_n(
          picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * picture.bytesPerRow) + c.left,
          c.right - c.left, 40);
    scan();
    ASSERT_EQ(recognizer.bandCalls.size(), 2u) << c.lineBottom << " " << c.left;
    // Only rows of that band are read, as many as its changed line (or new ink) needs.
    ASSERT_EQ(recognizer.bandCalls[1].size(), 1u) << c.lineBottom << " " << c.left;
    const ImageBand read = recognizer.bandCalls[1][0];
    EXPECT_GE(read.top, c.reread.top) << c.lineBottom << " " << c.left;
    EXPECT_LE(read.bottom, c.reread.bottom) << c.lineBottom << " " << c.left;
    EXPECT_LT(read.top, read.bottom) << c.lineBottom << " " << c.left;
  }
}

TEST_F(OCRSearcherScan, BandsNearestTheFocusAreReadAndHandedOnFirst) {
  recognizer.respond = linePerBand;
  capture.content = ShareableContent{{}, {main, side}};
  capture.pictures[1] = FakeScreenCapture::solid(640, 400, 10);
  capture.pictures[2] = FakeScreenCapture::solid(800, 600, 20);
  // The lower half of the side display's third band of four.
  searcher.setFocusSource([] { return Point{700, 300}; });

  auto lines = scan();
  ASSERT_EQ(lines.size(), 7u);  // every display top to bottom, in the capture's order
  EXPECT_EQ(texts(lines).front(), "band 0 gray 10");
  EXPECT_EQ(texts(lines).back(), "band 3 gray 20");
  ASSERT_EQ(recognizer.calls.size(), 2u);
  EXPECT_EQ(recognizer.calls[0].height, 1200);  // the focused display first
  EXPECT_EQ(recognizer.bandCalls[0],
            (std::vector<ImageBand>{{600, 900}, {300, 600}, {900, 1200}, {0, 300}}));
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[0], (std::vector<std::string>{"band 2 gray 20"}));
  EXPECT_EQ(parts[1], (std::vector<std::string>{"band 1 gray 20", "band 2 gray 20"}));
  EXPECT_EQ(parts[4].size(), 5u);  // the main display's top band comes first without a focus
  EXPECT_EQ(parts[4].front(), "band 0 gray 10");
  EXPECT_EQ(parts[6], texts(lines));

  // A change on the main display only: its first part already holds every other line.
  capture.pictures[1] = withRows(capture.pictures[1], 0, 100, 90);
  auto again = scan();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], texts(again));
  EXPECT_EQ(again.front().candidate->string(), "band 0 gray 90");
}

TEST_F(OCRSearcherScan, APartHoldsTheLastReadingOfChangedBandsOnlyWhenAsked) {
  recognizer.respond = linePerBand;
  showOneDisplay(100);
  scan();
  // Bands 0 and 2 change; band 1 keeps its reading throughout.
  auto changeBoth = [&](std::uint8_t gray) {
    capture.pictures[1] = withRows(capture.pictures[1], 0, 100, gray);
    capture.pictures[1] = withRows(capture.pictures[1], 300, 400, gray);
  };
  struct Case {
    ScreenReader::UnreadParts unread;
    std::uint8_t gray;
    std::vector<std::string> firstPart;
  } cases[] = {
      {ScreenReader::UnreadParts::leftOut, 50, {"band 0 gray 50", "band 1 gray 100"}},
      {ScreenReader::UnreadParts::asLastRead,
       70,
       {"band 0 gray 70", "band 1 gray 100", "band 2 gray 50"}},
  };
  for (const auto& c : cases) {
    changeBoth(c.gray);
    auto whole = scan(c.unread);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], c.firstPart);
    const std::string gray = std::to_string(c.gray);
    EXPECT_EQ(parts[1], texts(whole));
    EXPECT_EQ(texts(whole), (std::vector<std::string>{"band 0 gray " + gray, "band 1 gray 100",
                                                      "band 2 gray " + gray}));
  }

  // A changed band whose capture fails is left out of the end whatever the parts held.
  changeBoth(90);
  capture.fails = [](const FakeScreenCapture::Request& r) { return r.configuration.width != 320; };
  EXPECT_EQ(texts(scan(ScreenReader::UnreadParts::asLastRead)),
            (std::vector<std::string>{"band 1 gray 100"}));
}

TEST(OCRSearcherBands, ReadingStartsAtTheFocusAndGoesOutwards) {
  struct Case {
    int count;
    std::optional<double> row;
    std::vector<std::size_t> expected;
  };
  for (const auto& c : std::vector<Case>{{3, 0.9, {2, 1, 0}},
                                         {8, 0.5, {4, 3, 5, 2, 6, 1, 7, 0}},
                                         {4, 0.1, {0, 1, 2, 3}},
                                         {3, std::nullopt, {0, 1, 2}},
                                         {3, 1.0, {2, 1, 0}},
                                         {1, 0.3, {0}}})
    EXPECT_EQ(OCRSearcher::readingOrder(c.count, c.row), c.expected) << c.count;
  EXPECT_EQ(OCRSearcher::bandCount(1080), 8);
  EXPECT_EQ(OCRSearcher::bandCount(400), 3);
  EXPECT_EQ(OCRSearcher::bandCount(40), 1);
}

TEST_F(OCRSearcherScan, NoMatchingScreenMeansScaleTwo) {
  screens.list = {ScreenDescription{3, Rect(), Rect(), 1.0}};
  EXPECT_EQ(searcher.backingScale(3), 1.0);
  EXPECT_EQ(searcher.backingScale(4), 2.0);
  screens.list.clear();
  EXPECT_EQ(searcher.backingScale(3), 2.0);
}

}  // namespace
}  // namespace tarvolen
