// One search pass of the session (FindController::computeMatches) over 20,000 text nodes of about
// 40 characters of mixed interface text, with a matcher that boxes every findOccurrences hit by its
// node's frame, against a baseline that segments and folds every character with ICU directly.
// Prints both times and the ratio baseline / ours after the table; the target is under 8 ms per
// pass.

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "search/FindController.h"

namespace tarvolen {
namespace {

constexpr int nodeCount = 20000;
constexpr int occurrenceEvery = 60;  // about 330 nodes hold the query
constexpr std::size_t perTextLimit = 50;
const Rect window(0, 0, 3000, 2000);
constexpr ProcessID pid = 4242;

class ElementRef final : public AXElementRef {
 public:
  explicit ElementRef(int id) : id_(id) {}
  bool equals(const AXElementRef& other) const override {
    auto o = dynamic_cast<const ElementRef*>(&other);
    return o && o->id_ == id_;
  }
  std::size_t hash() const override { return static_cast<std::size_t>(id_); }

 private:
  int id_;
};

std::vector<AXNode> makeNodes() {
  const std::vector<std::string> words = {
      "Dosya",   "Düzenle", "Görünüm", "Pencere",    "Yardım", "Kaydet", "İptal",   "Ayarlar",
      "Çıkış",   "File",    "Edit",    "View",       "Window", "Help",   "Save",    "Cancel",
      "Open",    "Recent",  "Şablon",  "Öğe",        "Güncel", "ıslak",  "résumé",  "naïve",
      "Export…", "Import",  "42",      "2026-12-18", "über",   "straße", "ÇAY",     "İSTANBUL",
      "Notes",   "Yer imi", "Sekme",   "Bağlantı",   "Paylaş", "Sil",    "Geri al", "Yinele",
      "Find",    "Replace", "Bold",    "Italic",     "—",      "•",      "(3)",     "✓"};
  std::mt19937 random(7);
  std::vector<AXNode> nodes;
  nodes.reserve(nodeCount);
  for (int i = 0; i < nodeCount; ++i) {
    std::string text;
    if (i % occurrenceEvery == 0) text = "Merhaba ";
    while (text.size() < 40) {
      text += words[random() % words.size()];
      text += ' ';
    }
    AXNode n;
    n.element = AXElement(std::make_shared<ElementRef>(i));
    n.pid = pid;
    n.value = text;
    n.labels = {};
    n.frame = Rect(10 + (i % 10) * 290, 10 + (i / 10 % 95) * 20, 280, 18);
    n.clip = window;
    n.windowFrame = window;
    nodes.push_back(std::move(n));
  }
  return nodes;
}

const std::vector<AXNode>& nodes() {
  static const auto all = makeNodes();
  return all;
}

Match boxByFrame(const AXNode& n) {
  Match m;
  m.rect = n.frame;
  m.source = Match::Source::accessibility;
  m.element = n.element;
  m.pid = n.pid;
  m.windowFrame = n.windowFrame;
  return m;
}

// The plain matcher: every occurrence in a node's value boxed by the node's frame.
class PlainReader final : public AccessibilityReader {
 public:
  std::vector<AXNode> collectTextNodes(ProcessID, int, double) override { return {}; }
  std::vector<Match> matchTextNodes(const FoldedQuery& query,
                                    const std::vector<AXNode>& nodes) override {
    std::vector<Match> hits;
    for (const auto& n : nodes) {
      if (!n.value) continue;
      auto found = findOccurrences(query, *n.value, perTextLimit);
      for (std::size_t k = 0; k < found.size(); ++k) hits.push_back(boxByFrame(n));
    }
    return hits;
  }
  void scrollIntoView(const AXElement&) override {}
  void resetEnhancedInterfaces() override {}
  void revealInSettingsSheet(ProcessID, const FoldedQuery&) override {}
};

SearchContext context() {
  SearchContext c;
  c.windows = {{pid, window}};
  c.folded = foldQuery("merhaba");
  c.axNodes = std::make_shared<const std::vector<AXNode>>(nodes());
  c.ocrLines = std::make_shared<const std::vector<OCRLine>>();
  c.wantsSuggestions = true;
  return c;
}

void computeMatches(benchmark::State& state) {
  PlainReader reader;
  fake::FakeScreenReader screen;
  fake::FakeSettingsSearch settings;
  auto c = context();
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = FindController::computeMatches(c, reader, screen, settings);
    hits = result.ordered.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

// The matcher's own share: findOccurrences over the values, nothing else.
void findOccurrencesAlone(benchmark::State& state) {
  auto query = foldQuery("merhaba");
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& n : nodes()) found += findOccurrences(query, *n.value, perTextLimit).size();
    benchmark::DoNotOptimize(found);
  }
}

// Folds one character with ICU as a first implementation would: decompose, drop the marks, fold
// case.
icu::UnicodeString foldWithICU(const icu::UnicodeString& character, const icu::Normalizer2& nfd) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString decomposed = nfd.normalize(character, status);
  icu::UnicodeString bare;
  for (int32_t k = 0; k < decomposed.length();) {
    UChar32 c = decomposed.char32At(k);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    k += U16_LENGTH(c);
  }
  return bare.foldCase(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
}

void baselineICU(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale("tr_TR"), status));
  std::vector<icu::UnicodeString> query;
  for (const char* c : {"m", "e", "r", "h", "a", "b", "a"})
    query.push_back(icu::UnicodeString::fromUTF8(c));
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<Match> found;
    for (const auto& n : nodes()) {
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(*n.value);
      graphemes->setText(text);
      std::vector<icu::UnicodeString> folded;
      for (int32_t start = graphemes->first(), end = graphemes->next();
           end != icu::BreakIterator::DONE; start = end, end = graphemes->next())
        folded.push_back(foldWithICU(icu::UnicodeString(text, start, end - start), *nfd));
      std::size_t count = 0;
      for (std::size_t i = 0; i + query.size() <= folded.size() && count < perTextLimit;) {
        std::size_t k = 0;
        while (k < query.size() && folded[i + k] == query[k]) ++k;
        if (k == query.size()) {
          found.push_back(boxByFrame(n));
          ++count;
          i += query.size();
        } else {
          ++i;
        }
      }
    }
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(computeMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(findOccurrencesAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineICU)->Unit(benchmark::kMillisecond);

// Keeps each run's time so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration)
        milliseconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace
}  // namespace tarvolen

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const std::string& name) {
    auto it = reporter.milliseconds.find(name);
    return it == reporter.milliseconds.end() ? 0.0 : it->second;
  };
  double ours = time("computeMatches"), baseline = time("baselineICU");
  double plain = time("findOccurrencesAlone");
  if (ours > 0 && baseline > 0)
    std::printf(
        "\nSearch pass over %d nodes (ms): computeMatches %.2f  ICU per character %.2f"
        "  (baseline / ours %.1fx; target < 8 ms)\n"
        "  findOccurrences alone %.2f, so the pass's own work is %.2f\n",
        tarvolen::nodeCount, ours, baseline, baseline / ours, plain, ours - plain);
  benchmark::Shutdown();
  return 0;
}
