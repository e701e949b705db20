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

  // Runs one whole scan; the completion must come exactly once.
  std::vector<OCRLine> scan() {
    int calls = 0;
    std::vector<OCRLine> result;
    searcher.recognizeScreens([&](std::vector<OCRLine> lines) {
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
  // Each step moves a few more 2 × 2 blocks by 200: close to the step before, but the drift from
  // the last full recognition crosses the threshold at the third picture.
  auto picture = [](int blocks) {
    Image image = FakeScreenCapture::solid(640, 400, 20);
    for (int b = 0; b < blocks; ++b)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          image.pixels[static_cast<std::size_t>(dy * 640 + b * 40 + dx)] = 220;
    return image;
  };
  capture.content = ShareableContent{{}, {main}};
  capture.pictures[1] = picture(0);
  scan();
  auto stored = cache.lookup(1);
  ASSERT_TRUE(stored);

  capture.pictures[1] = picture(8);
  scan();
  EXPECT_EQ(recognitions, 1);
  EXPECT_EQ(cache.lookup(1), stored);

  capture.pictures[1] = picture(16);
  scan();
  EXPECT_EQ(recognitions, 2);
  auto replaced = cache.lookup(1);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->fingerprint, grayThumbnail(picture(16), 320, 200));
}

TEST_F(OCRSearcherScan, ChangedContentOrShapeIsRecognisedAgain) {
  showOneDisplay(10);
  scan();
  capture.pictures[1] = FakeScreenCapture::solid(640, 400, 60);
  EXPECT_EQ(texts(scan()), (std::vector<std::string>{"first 60", "second 60"}));

  capture.content = ShareableContent{{}, {display(1, 640, 480, main.frame)}};
  scan();
  EXPECT_EQ(recognitions, 3);
  EXPECT_EQ(cache.lookup(1)->fingerprint.size(), 320u * 240u);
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
  ASSERT_TRUE(cache.lookup(1));
  EXPECT_TRUE(cache.lookup(1)->lines.empty());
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

TEST_F(OCRSearcherScan, NoMatchingScreenMeansScaleTwo) {
  screens.list = {ScreenDescription{3, Rect(), Rect(), 1.0}};
  EXPECT_EQ(searcher.backingScale(3), 1.0);
  EXPECT_EQ(searcher.backingScale(4), 2.0);
  screens.list.clear();
  EXPECT_EQ(searcher.backingScale(3), 2.0);
}

}  // namespace
}  // namespace tarvolen
