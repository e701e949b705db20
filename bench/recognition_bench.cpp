// Screen text recognition of one 1920 × 1080 display of dense interface text (menus, lists,
// paragraphs, buttons, a dark window; 11–16 px, Turkish capitals among it), drawn with Qt so that
// every word's text and position is known. Run it pinned to two cores (taskset -c 0,1): that is
// the machine recognition is designed for.
//
// Baselines, measured in the same run: one plain recognition of the whole picture at its own size
// with Tesseract's default page segmentation, and the tesseract command with its defaults on the
// same picture. Against them: the whole image at once with 1, 2 and one recogniser per core, the
// searcher's scan by bands (the first lines handed on, the whole display; three page
// segmentations), a scan after one word changed, and the cost of a display that has not changed.
// Prints seconds, word recall, exact words and Turkish words, and the ratios baseline / ours.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include <QImage>

#include "backends/linux/TesseractRecognizer.h"
#include "tests/tesseract/TextScene.h"
#endif
#include "bench/TimeKeepingReporter.h"

namespace {

using namespace tarvolen;

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

struct Figures {
  double seconds = 0;
  // Processor seconds of all threads: steadier than the wall clock on a shared machine.
  double processor = 0;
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
  constexpr auto leftOut = ScreenReader::UnreadParts::leftOut;
  searcher.recognizeScreens(
      leftOut, [](std::vector<OCRLine>) {}, [](std::vector<OCRLine>) {});
  runtime.runUntilIdle();
  for (auto _ : state) {
    capture.requests.clear();
    searcher.recognizeScreens(
        leftOut, [](std::vector<OCRLine>) {},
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
  tuned.bandOverlap = 32;  // the whole image at once, as before recognition by bands
  auto label = tuned.parallelRecognizers ? std::to_string(tuned.parallelRecognizers)
                                         : std::string("one per core");
  recognise(state, "tuned, recognisers: " + label, tuned);
}

// Serves one picture: full-size captures as they are, fingerprints averaged as the X11 capture
// does.
class PictureCapture final : public ScreenCapture {
 public:
  Image picture;
  ShareableDisplay display{1, screenWidth, screenHeight, Rect(0, 0, screenWidth, screenHeight)};

  bool preflightAccess() override { return true; }
  void getShareableContent(bool, bool,
                           std::function<void(std::optional<ShareableContent>)> done) override {
    done(ShareableContent{{}, {display}});
  }
  void captureImage(const ContentFilter&, const StreamConfiguration& configuration,
                    std::function<void(std::optional<Image>)> done) override {
    if (configuration.width == picture.width) return done(picture);
    Image thumbnail;
    thumbnail.width = configuration.width;
    thumbnail.height = configuration.height;
    thumbnail.format = Image::Format::gray8;
    thumbnail.bytesPerRow = static_cast<std::size_t>(configuration.width);
    thumbnail.pixels = *grayThumbnail(picture, configuration.width, configuration.height);
    done(std::move(thumbnail));
  }
};

struct ScanTimes {
  double firstLines = 0;  // seconds to the first part holding a line
  double whole = 0;
  double processor = 0;  // seconds of all threads to the end
  std::vector<std::shared_ptr<const TextCandidate>> lines;
};

ScanTimes timedScan(OCRSearcher& searcher, fake::ManualRuntime& runtime) {
  ScanTimes times;
  const std::clock_t ticks = std::clock();
  auto start = std::chrono::steady_clock::now();
  auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  searcher.recognizeScreens(
      ScreenReader::UnreadParts::leftOut,
      [&](std::vector<OCRLine> lines) {
        if (times.firstLines == 0 && !lines.empty()) times.firstLines = since();
      },
      [&](std::vector<OCRLine> lines) {
        times.whole = since();
        times.processor = static_cast<double>(std::clock() - ticks) / CLOCKS_PER_SEC;
        for (auto& line : lines) times.lines.push_back(line.candidate);
      });
  runtime.runUntilIdle();
  return times;
}

// The same screen with one word of its list replaced by another of the same length.
Image withOneLineChanged() {
  static const Image changed = [] {
    auto s = testing::TextScene::denseScreen(screenWidth, screenHeight);
    const auto& word = s.words()[s.words().size() / 2];
    Image before = s.image();
    auto at = static_cast<std::size_t>(word.box.minY() - 1) * before.bytesPerRow +
              static_cast<std::size_t>(word.box.minX() - 1) * 4;
    s.fill(word.box,
           testing::Colour{before.pixels[at], before.pixels[at + 1], before.pixels[at + 2]});
    s.draw(word.box.minX(), word.box.minY(), std::string(word.text.size(), 'x'),
           testing::TextScene::fontFiles()[0], 13, testing::Colour{28, 28, 30});
    return s.image();
  }();
  return changed;
}

// One display showing the scene, for a searcher on the real recogniser with its engines started.
struct ScanSetup {
  fake::ManualRuntime runtime;
  PictureCapture capture;
  fake::FakeScreens screens;
  TesseractRecognizer recognizer;

  explicit ScanSetup(TesseractOptions options = {}) : recognizer(options) {
    capture.picture = scene().image();
    screens.list = {ScreenDescription{1, Rect(), Rect(), 1}};
    recognizer.recognize(capture.picture, request());
  }
};

// A whole scan through the searcher with the find bar's place (the bottom middle) as the focus.
void BM_ScanWith(benchmark::State& state, const std::string& name, TesseractOptions options) {
  ScanSetup setup(options);
  auto& [runtime, capture, screens, recognizer] = setup;
  ScanTimes last;
  double first = 0;
  for (auto _ : state) {
    OCRSearcherCache cache;
    OCRSearcher searcher(runtime, capture, screens, recognizer, 1, cache);
    searcher.setFocusSource([] { return Point{screenWidth / 2.0, screenHeight - 60.0}; });
    last = timedScan(searcher, runtime);
    first += last.firstLines;
    state.SetIterationTime(last.whole);
  }
  auto score = scene().score(last.lines);
  figures[name + ": whole display"] = {last.whole, last.processor, score.recall(),
                                       score.exactRate(), score.turkishExactRate()};
  figures[name + ": first lines"] = {first / static_cast<double>(state.iterations()), 0,
                                     score.recall(), score.exactRate(), score.turkishExactRate()};
  state.counters["first_s"] = first / static_cast<double>(state.iterations());
  state.counters["exact"] = score.exactRate();
}

void BM_Scan(benchmark::State& state, const std::string& name, int pageSegmentation) {
  TesseractOptions options;
  options.pageSegmentationMode = pageSegmentation;
  BM_ScanWith(state, name, options);
}

// Ways to cut Tesseract's own cost per call, each against the scan above in the same run.
TesseractOptions trial(std::vector<std::pair<std::string, std::string>> variables,
                       std::string languages = {}, double scale = 2) {
  TesseractOptions options;
  options.variables = std::move(variables);
  options.languages = std::move(languages);
  options.scale = scale;
  return options;
}
const std::pair<std::string, std::string> noInvert{"tessedit_do_invert", "0"};

// One word changed since the last scan: only its band is read again.
void BM_ScanOneLineChanged(benchmark::State& state) {
  ScanSetup setup;
  auto& [runtime, capture, screens, recognizer] = setup;
  OCRSearcherCache cache;
  OCRSearcher searcher(runtime, capture, screens, recognizer, 1, cache);
  timedScan(searcher, runtime);
  auto before = *cache.lookup(1);
  ScanTimes last;
  for (auto _ : state) {
    cache.store(1, before);
    capture.picture = withOneLineChanged();
    last = timedScan(searcher, runtime);
    state.SetIterationTime(last.whole);
  }
  auto after = *cache.lookup(1);
  int read = 0;
  for (std::size_t i = 0; i < after.bands.size(); ++i)
    read += after.bands[i].fingerprint != before.bands[i].fingerprint;
  state.counters["bands_read"] = read;
  // Scored against the unchanged screen: the changed word is one miss.
  auto score = scene().score(last.lines);
  figures["bands: one line changed"] = {last.whole, last.processor, score.recall(),
                                        score.exactRate(), score.turkishExactRate()};
}

// The command-line program with its defaults (automatic page segmentation, its own threads) on the
// same picture, written to a temporary file for it.
void BM_TesseractCommand(benchmark::State& state) {
  Image picture = scene().image();
  QImage image(picture.pixels.data(), picture.width, picture.height,
               static_cast<qsizetype>(picture.bytesPerRow), QImage::Format_RGBA8888);
  const std::string path = "/tmp/tarvolen-recognition-bench.png";
  image.save(QString::fromStdString(path));
  const std::string command = "tesseract " + path +
                              " /tmp/tarvolen-recognition-bench -l tur+eng"
                              " >/dev/null 2>&1";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("tesseract failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::remove(path.c_str());
  std::remove("/tmp/tarvolen-recognition-bench.txt");
}

BENCHMARK(BM_PlainFullImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Scan, sparse, std::string("bands, sparse text (11)"), 11)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Scan, block, std::string("bands, one block (6)"), 6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Scan, automatic, std::string("bands, automatic (3)"), 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, noInvert, std::string("trial: no inverted re-reading"),
                  trial({noInvert}))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, noDictionaries, std::string("trial: no dictionaries"),
                  trial({{"load_system_dawg", "0"}, {"load_freq_dawg", "0"}}))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, turkishOnly, std::string("trial: tur model only"), trial({}, "tur"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, scale15, std::string("trial: scale 1.5"), trial({}, {}, 1.5))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, twoCalls, std::string("trial: two calls per recogniser"),
                  [] {
                    TesseractOptions options;
                    options.bandsPerRecognizer = 2;
                    return options;
                  }())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ScanWith, capturedBackgrounds, std::string("trial: backgrounds as captured"),
                  [] {
                    TesseractOptions options;
                    options.flattensBackgrounds = false;
                    return options;
                  }())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ScanOneLineChanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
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
      {"BM_TesseractCommand/iterations:3/manual_time", "tesseract command, defaults"},
  };
  for (const auto& [run, key] : runs)
    if (double ms = reporter.time(run); ms > 0) figures[key].seconds = ms / 1e3;
  if (double ms = reporter.time("BM_ScanOneLineChanged/iterations:3/manual_time"); ms > 0)
    figures["bands: one line changed"].seconds = ms / 1e3;

  const std::string baselineKey = "baseline: plain 1×, automatic segmentation";
  auto baseline = figures.count(baselineKey) ? figures[baselineKey].seconds : 0.0;
  std::printf("\nOne %d × %d display of dense interface text:\n", screenWidth, screenHeight);
  const std::string commandKey = "tesseract command, defaults";
  auto command = figures.count(commandKey) ? figures[commandKey].seconds : 0.0;
  std::printf("%-46s %12s %8s %8s %8s %9s %16s %16s\n", "", "s/display", "CPU s", "recall", "exact",
              "Turkish", "baseline / this", "command / this");
  for (const auto& [name, f] : figures) {
    std::printf("%-46s %12.4f", name.c_str(), f.seconds);
    if (f.processor > 0)
      std::printf(" %8.2f", f.processor);
    else
      std::printf(" %8s", "-");
    if (f.recall >= 0)
      std::printf(" %7.1f%% %7.1f%% %8.1f%%", 100 * f.recall, 100 * f.exact, 100 * f.turkish);
    else
      std::printf(" %8s %8s %9s", "-", "-", "-");
    for (double reference : {baseline, command}) {
      if (reference > 0 && f.seconds > 0)
        std::printf(" %15.1f×", reference / f.seconds);
      else
        std::printf(" %16s", "-");
    }
    std::printf("\n");
  }
  return 0;
}
