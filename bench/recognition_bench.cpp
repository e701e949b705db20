// Screen text recognition of one 1920 × 1080 display of dense interface text (menus, lists,
// paragraphs, buttons, a dark window; 11–16 px, Turkish capitals among it), drawn with Qt so that
// every word's text and position is known.
//
// Baseline, measured in the same run: one plain recognition of the whole picture at its own size
// with Tesseract's default page segmentation. Against it: the tuned recogniser (twice the size,
// sparse text, overlapping bands) with 1, 2 and one recogniser per core, and the cost of a display
// that has not changed (fingerprint and comparison only, no recognition). Prints seconds per
// display, word recall, exact words and the ratio baseline / ours.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/fake/FakeScreenCapture.h"
#include "backends/fake/FakeScreens.h"
#include "backends/fake/FakeTextRecognizer.h"
#include "backends/fake/ManualRuntime.h"
#include "recognition/Fingerprint.h"
#include "recognition/OCRSearcher.h"

#ifdef TARVOLEN_BENCH_TESSERACT
#include "backends/linux/TesseractRecognizer.h"
#include "bench/TimeKeepingReporter.h"
#include "tests/tesseract/TextScene.h"
#endif

namespace {

using namespace tarvolen;

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

struct Figures {
  double seconds = 0;
  double recall = -1;
  double exact = -1;
  double turkish = -1;
};
std::map<std::string, Figures> figures;

// Any 1920 × 1080 RGBA picture with structure; the fingerprint cost does not depend on the content.
Image stripes() {
  Image image;
  image.width = screenWidth;
  image.height = screenHeight;
  image.bytesPerRow = static_cast<std::size_t>(screenWidth) * 4;
  image.pixels.resize(image.bytesPerRow * screenHeight);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>((i / 4 % 1920) ^ (i / image.bytesPerRow * 7));
  return image;
}

// Our part of an unchanged display when the capture hands over a full-size picture: the gray
// fingerprint and its comparison with the stored one.
void BM_UnchangedDisplayFingerprint(benchmark::State& state) {
  Image picture = stripes();
  int height = fingerprintHeight(screenWidth, screenHeight);
  auto stored = *grayThumbnail(picture, fingerprintWidth, height);
  for (auto _ : state) {
    auto fresh = grayThumbnail(picture, fingerprintWidth, height);
    bool differs = fingerprintsDiffer(stored, *fresh);
    benchmark::DoNotOptimize(differs);
  }
}

// A whole scan of one unchanged display through OCRSearcher, on fakes: content query, fingerprint
// capture (scaled by the fake), cache look-up and reuse.
void BM_UnchangedDisplayScan(benchmark::State& state) {
  fake::ManualRuntime runtime;
  fake::FakeScreenCapture capture;
  fake::FakeScreens screens;
  fake::FakeTextRecognizer recognizer;
  OCRSearcherCache cache;
  OCRSearcher searcher(runtime, capture, screens, recognizer, 1, cache);
  ShareableDisplay display{1, screenWidth, screenHeight, Rect(0, 0, screenWidth, screenHeight)};
  capture.content = ShareableContent{{}, {display}};
  capture.pictures[1] = stripes();
  screens.list = {ScreenDescription{1, Rect(), Rect(), 1}};
  searcher.recognizeScreens([](std::vector<OCRLine>) {}, [](std::vector<OCRLine>) {});
  runtime.runUntilIdle();
  for (auto _ : state) {
    capture.requests.clear();
    searcher.recognizeScreens([](std::vector<OCRLine>) {},
                              [](std::vector<OCRLine> lines) { benchmark::DoNotOptimize(lines); });
    runtime.runUntilIdle();
  }
  if (!capture.fullCaptures().empty()) state.SkipWithError("the unchanged display was recaptured");
}

#ifdef TARVOLEN_BENCH_TESSERACT

using linux_backend::TesseractOptions;
using linux_backend::TesseractRecognizer;

const testing::TextScene& scene() {
  static const testing::TextScene s = testing::TextScene::denseScreen(screenWidth, screenHeight);
  return s;
}

const TextRecognitionRequest& request() { return OCRSearcher::recognitionRequest(); }

void recognise(benchmark::State& state, const std::string& name, TesseractOptions options) {
  TesseractRecognizer recognizer(options);
  Image picture = scene().image();
  recognizer.recognize(picture, request());  // starts and keeps the engines
  std::vector<std::shared_ptr<const TextCandidate>> lines;
  for (auto _ : state) lines = recognizer.recognize(picture, request());
  auto score = scene().score(lines);
  state.counters["recall"] = score.recall();
  state.counters["exact"] = score.exactRate();
  state.counters["words"] = score.words;
  state.counters["turkish"] = score.turkishExactRate();
  figures[name].recall = score.recall();
  figures[name].exact = score.exactRate();
  figures[name].turkish = score.turkishExactRate();
}

void BM_PlainFullImage(benchmark::State& state) {
  TesseractOptions plain;
  plain.scale = 1;
  plain.pageSegmentationMode = 3;
  plain.parallelRecognizers = 1;
  recognise(state, "baseline: plain 1×, automatic segmentation", plain);
}

void BM_Tuned(benchmark::State& state) {
  TesseractOptions tuned;
  tuned.parallelRecognizers = static_cast<int>(state.range(0));
  auto label = tuned.parallelRecognizers ? std::to_string(tuned.parallelRecognizers)
                                         : std::string("one per core");
  recognise(state, "tuned, recognisers: " + label, tuned);
}

BENCHMARK(BM_PlainFullImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Tuned)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

#endif

BENCHMARK(BM_UnchangedDisplayFingerprint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedDisplayScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::pair<const char*, const char*> runs[] = {
      {"BM_PlainFullImage/iterations:3/real_time", "baseline: plain 1×, automatic segmentation"},
      {"BM_Tuned/1/iterations:3/real_time", "tuned, recognisers: 1"},
      {"BM_Tuned/2/iterations:3/real_time", "tuned, recognisers: 2"},
      {"BM_Tuned/0/iterations:3/real_time", "tuned, recognisers: one per core"},
      {"BM_UnchangedDisplayFingerprint", "unchanged: fingerprint + compare"},
      {"BM_UnchangedDisplayScan", "unchanged: whole scan on fakes"},
  };
  for (const auto& [run, key] : runs)
    if (double ms = reporter.time(run); ms > 0) figures[key].seconds = ms / 1e3;

  const std::string baselineKey = "baseline: plain 1×, automatic segmentation";
  auto baseline = figures.count(baselineKey) ? figures[baselineKey].seconds : 0.0;
  std::printf("\nOne %d × %d display of dense interface text:\n", screenWidth, screenHeight);
  std::printf("%-46s %12s %8s %8s %9s %16s\n", "", "s/display", "recall", "exact", "Turkish",
              "baseline / this");
  for (const auto& [name, f] : figures) {
    std::printf("%-46s %12.4f", name.c_str(), f.seconds);
    if (f.recall >= 0)
      std::printf(" %7.1f%% %7.1f%% %8.1f%%", 100 * f.recall, 100 * f.exact, 100 * f.turkish);
    else
      std::printf(" %8s %8s %9s", "-", "-", "-");
    if (baseline > 0 && f.seconds > 0)
      std::printf(" %15.1f×\n", baseline / f.seconds);
    else
      std::printf(" %16s\n", "-");
  }
  return 0;
}
