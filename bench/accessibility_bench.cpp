// The accessibility reader on an in-memory tree of about 20,000 elements (200 scroll areas of 100
// texts of ~40 characters each):
// - the walk, against the fake answering the same one-request-per-element reads with nothing else
//   done: the difference is the walk's own cost per element, folding the texts included;
// - `matchTextNodes` over the 20,000 text nodes with 200 occurrences of the query (each boxed
//   through one bounds request), against the same nodes without their folded texts and against
//   `findOccurrences` over the same values alone;
// - `removeDuplicateMatches` over 5,000 hits, against comparing every pair.
//
// Prints the times and the ratios ours / baseline after the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "accessibility/AXElementAttributes.h"
#include "accessibility/AccessibilityEnablement.h"
#include "accessibility/TextNodeCollector.h"
#include "accessibility/TextNodeMatcher.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "bench/TimeKeepingReporter.h"
#include "text/Folding.h"

namespace {

using namespace tarvolen;

constexpr int areaCount = 200;
constexpr int textsPerArea = 100;
constexpr int occurrenceEvery = 100;  // 200 occurrences in 20,000 texts
constexpr ProcessID pid = 1;
const char* const queryText = "kelebek";

const std::vector<std::string> vocabulary = {
    "Dosya", "Düzen",    "Görünüm", "Pencere", "Yardım", "kaydet",     "aç",       "kapat",
    "İleri", "Geri",     "sayfa",   "metin",   "Arama",  "sonuçları",  "Ayarlar",  "Gizlilik",
    "Şifre", "değiştir", "hesap",   "profil",  "Open",   "Save",       "document", "window",
    "Edit",  "View",     "history", "Ekran",   "parlak", "çözünürlük", "öğe",      "liste"};

struct Desktop {
  fake::ManualClock clock;
  fake::FakeAccessibility ax{clock};
  fake::FakeWorkspace workspace;
  AccessibilityEnablement enablement{ax, workspace};
  TextNodeCollector collector{ax, clock, enablement};
  std::vector<AXElement> all;  // every element the walk visits, in walk order
  std::size_t textCount = 0;

  Desktop() {
    ax.setRecording(false);
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> word(0, vocabulary.size() - 1);
    auto& window = ax.addApplication(pid).addWindow(Rect(0, 0, 1600, 1200)).title("Belge");
    int text = 0;
    for (int a = 0; a < areaCount; ++a) {
      auto& area = window.add("AXScrollArea").frame(Rect(0, a * 6.0, 1600, 600));
      for (int t = 0; t < textsPerArea; ++t, ++text) {
        std::string value;
        while (value.size() < 40) value += (value.empty() ? "" : " ") + vocabulary[word(rng)];
        if (text % occurrenceEvery == 0) value += " kelebek";
        double y = a * 6.0 + t * 20.0;
        area.add("AXStaticText")
            .value(value)
            .frame(Rect(10, y, 600, 18))
            .boundsForRange([y](AXRange r) -> AXValue {
              return Rect(10 + static_cast<double>(r.location) * 7, y + 2,
                          static_cast<double>(r.length) * 7, 14);
            });
      }
    }
    // The walk order is breadth first: window, areas, texts.
    all.push_back(window.handle());
    for (auto& area : window.children()) all.push_back(area->handle());
    for (auto& area : window.children())
      for (auto& t : area->children()) all.push_back(t->handle());
    textCount = static_cast<std::size_t>(text);
  }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

const std::vector<AXNode>& nodes() {
  static const auto walked = desktop().collector.collectTextNodes(pid, 1 << 30, 1e9);
  return walked;
}

void walk(benchmark::State& state) {
  auto& d = desktop();
  std::size_t found = 0;
  for (auto _ : state) found = d.collector.collectTextNodes(pid, 1 << 30, 1e9).size();
  state.counters["nodes"] = static_cast<double>(found);
  state.counters["elements"] = static_cast<double>(d.all.size());
}

// What the fake costs for the same reads: one several-attribute request per element, no walk.
void baselineFakeReads(benchmark::State& state) {
  auto& d = desktop();
  const auto& attributes = TextNodeCollector::nodeAttributes();
  for (auto _ : state) {
    std::size_t answered = 0;
    for (auto& e : d.all) answered += d.ax.copyAttributes(e, attributes).size();
    benchmark::DoNotOptimize(answered);
  }
}

void matchOver(benchmark::State& state, const std::vector<AXNode>& walked) {
  auto& d = desktop();
  auto query = foldQuery(queryText);
  std::size_t hits = 0;
  for (auto _ : state) hits = matchTextNodes(d.ax, query, walked).size();
  state.counters["hits"] = static_cast<double>(hits);
}

void match(benchmark::State& state) { matchOver(state, nodes()); }

// The same nodes without their kept folded texts: the matcher folds every value again, as it did
// before the walk kept them.
const std::vector<AXNode>& unfoldedNodes() {
  static const auto stripped = [] {
    auto all = nodes();
    for (auto& n : all) {
      n.foldedValue = nullptr;
      n.foldedLabels.clear();
    }
    return all;
  }();
  return stripped;
}

void baselineMatchUnfolded(benchmark::State& state) { matchOver(state, unfoldedNodes()); }

// The matching pass alone: occurrences in every value, nothing boxed.
void baselineFindOccurrences(benchmark::State& state) {
  auto query = foldQuery(queryText);
  const auto& walked = nodes();
  for (auto _ : state) {
    std::size_t found = 0;
    for (auto& n : walked)
      if (n.value) found += findOccurrences(query, *n.value, kMaxOccurrencesPerValue).size();
    benchmark::DoNotOptimize(found);
  }
}

// A short query in a long document: thousands of word boxes, some frame boxes around them.
std::vector<Match> manyHits() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> x(0, 1500), line(0, 400);
  std::vector<Match> hits;
  for (int i = 0; i < 5000; ++i) {
    Match m;
    double y = std::floor(line(rng)) * 20;
    m.rect = i % 50 == 0 ? Rect(0, y, 1600, 18) : Rect(x(rng), y + 2, 30, 14);
    hits.push_back(m);
  }
  return hits;
}

void deduplicate(benchmark::State& state) {
  auto hits = manyHits();
  for (auto _ : state) benchmark::DoNotOptimize(removeDuplicateMatches(hits).size());
}

// Every pair compared, as the rule reads.
void baselineAllPairs(benchmark::State& state) {
  auto hits = manyHits();
  for (auto _ : state) {
    std::size_t kept = 0;
    for (auto& m : hits)
      kept += std::none_of(hits.begin(), hits.end(), [&](const Match& o) {
        return &o != &m && !(o.rect == m.rect) && m.rect.contains(o.rect) &&
               o.isOffscreen == m.isOffscreen;
      });
    benchmark::DoNotOptimize(kept);
  }
}

BENCHMARK(walk)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineFakeReads)->Unit(benchmark::kMillisecond);
BENCHMARK(match)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineMatchUnfolded)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineFindOccurrences)->Unit(benchmark::kMillisecond);
BENCHMARK(deduplicate)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineAllPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const std::string& name) { return reporter.time(name); };
  auto elements = static_cast<double>(desktop().all.size());
  auto texts = static_cast<double>(nodes().size());
  auto walked = time("walk"), reads = time("baselineFakeReads");
  if (walked > 0 && reads > 0)
    std::printf(
        "\nWalk of %.0f elements (ms): walk %.2f  fake reads alone %.2f  (%.2fx)\n"
        "  per element: walk %.0f ns, fake %.0f ns, the walk's own %.0f ns\n",
        elements, walked, reads, walked / reads, walked * 1e6 / elements, reads * 1e6 / elements,
        (walked - reads) * 1e6 / elements);
  auto matched = time("match"), plain = time("baselineFindOccurrences");
  if (matched > 0 && plain > 0)
    std::printf(
        "matchTextNodes over %.0f nodes, %zu occurrences (ms): %.2f  findOccurrences alone %.2f"
        "  (%.2fx)\n  per node: %.0f ns against %.0f ns\n",
        texts, desktop().textCount / occurrenceEvery, matched, plain, matched / plain,
        matched * 1e6 / texts, plain * 1e6 / texts);
  auto unfolded = time("baselineMatchUnfolded");
  if (matched > 0 && unfolded > 0)
    std::printf("  folding every value on every pass instead: %.2f (%.2fx ours)\n", unfolded,
                unfolded / matched);
  auto dedup = time("deduplicate"), pairs = time("baselineAllPairs");
  if (dedup > 0 && pairs > 0)
    std::printf(
        "removeDuplicateMatches of 5000 hits (ms): %.2f  every pair compared %.2f  (%.3fx)\n",
        dedup, pairs, dedup / pairs);
  benchmark::Shutdown();
  return 0;
}
