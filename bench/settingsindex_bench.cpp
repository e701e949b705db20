// The settings index: `search` over 20,000 items for queries of 3, 8 and 20 characters, against a
// plain linear substring scan of the same folded texts measured in the same run; and the build of
// an extension tree of 100 panes, against just reading and parsing its table files. With the Linux
// backend, also the index of the settings applications installed here (GNOME Settings, XFCE) in
// Turkish: its build against just reading the files it reads, and searches of 3, 8 and 20
// characters against a plain substring scan of the same texts.
//
// Prints the times and the ratios ours / baseline after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/TimeKeepingReporter.h"
#ifdef TARVOLEN_BENCH_LINUX_SETTINGS
#include <clocale>
#include <cstdlib>

#include "backends/linux/ElfSections.h"
#include "backends/linux/LinuxSettingsSources.h"
#endif
#include "settingsindex/PropertyList.h"
#include "settingsindex/SettingsIndex.h"
#include "tests/settingsindex/PlistFixture.h"
#include "text/Folding.h"

namespace {

using tarvolen::SettingsIndex;
namespace fs = std::filesystem;

// Times the settings index against the least work the same data allows: a substring scan for
// searches, and parsing or reading the files for builds. The generated items and the pane tree
// draw on one vocabulary, and the optional part takes its data from the installed system. Tables
// and tree are built at first use and kept, so a benchmark and its baseline see the same input.
// main then finds the times by benchmark name and prints the pairs that have both.
constexpr std::size_t itemCount = 20000;
constexpr int paneCount = 100;

const std::vector<std::string> vocabulary = {
    "Display",   "brightness", "Keyboard",  "shortcuts",  "Turn",      "off",      "after",
    "minutes",   "Show",       "in",        "menu",       "bar",       "Battery",  "Sound",
    "Wi-Fi",     "Network",    "Bluetooth", "Privacy",    "Security",  "Allow",    "apps",
    "to",        "use",        "your",      "location",   "Automatic", "updates",  "Night",
    "Shift",     "schedule",   "Accent",    "colour",     "Highlight", "Mouse",    "Trackpad",
    "scrolling", "speed",      "Ekran",     "parlaklığı", "Görünüm",   "Gizlilik", "Güvenlik",
    "İnternet",  "Paylaşım",   "Şifreler",  "Dil",        "Bölge",     "when",     "locked"};

std::vector<SettingsIndex::Item> makeItems() {
  // The fixed seed repeats the same texts from run to run with a given standard library.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> word(0, vocabulary.size() - 1);
  // A text has 2 to 8 words. About one in five is a placeholder: 0 gives %d, 1 gives %@, and 2 to
  // 9 a vocabulary word.
  std::uniform_int_distribution<int> words(2, 8), placeholder(0, 9);
  std::vector<SettingsIndex::Item> items;
  std::unordered_set<std::string> seen;
  // Counts accepted items, not attempts: when makeItem returns nothing the size stays the same and
  // another text is drawn.
  while (items.size() < itemCount) {
    // A pane has 200 items, so seen is emptied at 0, 200, 400 and so on, and what one pane
    // recorded does not reach the next.
    if (items.size() % 200 == 0) seen.clear();
    std::string text;
    for (int i = 0, n = words(rng); i < n; ++i) {
      if (i > 0) text += ' ';
      int p = placeholder(rng);
      text += p == 0 ? "%d" : p == 1 ? "%@" : vocabulary[word(rng)];
    }
    // Items 0 to 199 go to pane0, and 19800 to 19999 to pane99.
    auto pane = "com.example.pane" + std::to_string(items.size() / 200);
    if (auto item = SettingsIndex::makeItem(text, pane, pane, std::nullopt, seen))
      items.push_back(std::move(*item));
  }
  return items;
}

// main's heading asks for the number of items, so this table gets built even when a filter leaves
// out both search benchmarks.
const tarvolen::SettingsItemTable& table() {
  static const tarvolen::SettingsItemTable all(makeItems());
  return all;
}

const std::vector<SettingsIndex::Item>& items() { return table().items(); }

// The benchmark argument is an index into this list, used unchecked, so the DenseRange of search
// and baselineScan must match its length.
const std::vector<std::string> queries = {"sho", "keyboard", "display brightness 5"};

void search(benchmark::State& state) {
  // Folded before the loop, so that folding the query is not timed.
  auto query = tarvolen::foldQuery(queries[static_cast<std::size_t>(state.range(0))]);
  for (auto _ : state) benchmark::DoNotOptimize(table().search(query, 4));
}

// What a search cannot do with less: one substring scan of every folded text.
void baselineScan(benchmark::State& state) {
  // Joins the folded characters into one string, because the scan looks for a run of bytes in the
  // item's folded text.
  std::string needle;
  for (const auto& c : tarvolen::foldQuery(queries[static_cast<std::size_t>(state.range(0))]))
    needle += c;
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& item : items())
      hits += std::string_view(item.folded.folded).find(needle) != std::string_view::npos;
    benchmark::DoNotOptimize(hits);
  }
}

// A tree of 100 panes, each with the information table, a main table, a shortcut table and a table
// with plural rules, in Turkish and English.
const fs::path& tree() {
  // Must stand before written, whose initialiser writes into this directory. Both are static, so
  // the first call writes the files and later ones just return the path.
  static tarvolen::fixture::TempDir dir;
  static const bool written = [] {
    using namespace tarvolen::fixture;
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> word(0, vocabulary.size() - 1);
    auto sentence = [&] {
      std::string s;
      for (int i = 0; i < 5; ++i) s += (i ? " " : "") + vocabulary[word(rng)];
      return s;
    };
    // Both languages get the same keys, key0 upwards, with texts drawn separately. Since each
    // table starts at key0, the three tables of a pane share key names but not texts.
    auto localized = [&](int strings) {
      plist_t tr = plist_new_dict(), en = plist_new_dict();
      for (int i = 0; i < strings; ++i) {
        auto key = "key" + std::to_string(i);
        // The dictionary takes ownership of the node put into it, so the strings are not freed
        // here.
        plist_dict_set_item(tr, key.c_str(), str(sentence()));
        plist_dict_set_item(en, key.c_str(), str(sentence()));
      }
      return dict({{"tr", tr}, {"en", en}});
    };
    // Writes five property lists for a pane, 500 for the tree.
    for (int p = 0; p < paneCount; ++p) {
      auto bundle = dir.path() / ("Pane" + std::to_string(p) + ".appex");
      auto id = "com.example.pane" + std::to_string(p);
      writePlist(bundle / "Contents" / "Info.plist", settingsInfo(id, "Pane " + std::to_string(p)));
      auto res = resources(bundle);
      writePlist(
          res / "InfoPlist.loctable",
          dict({{"tr", dict({{"CFBundleDisplayName", str("Bölme " + std::to_string(p))}})}}));
      plist_t main = localized(40);
      // plist_dict_get_item returns the node inside main, not a copy, so this changes the table
      // itself and has to come before it is written. Turkish then has 41 strings and English 40.
      plist_dict_set_item(plist_dict_get_item(main, "tr"), "Keyboard Shortcuts…",
                          str("Klavye Kısayolları…"));
      writePlist(res / "Localizable.loctable", main);
      writePlist(res / "DefaultShortcutsTable.loctable", localized(20));
      plist_t plural = localized(10);
      // The value here is a dictionary of plural forms, where the other entries of the table are
      // plain strings.
      plist_dict_set_item(plist_dict_get_item(plural, "tr"), "items",
                          dict({{"one", str("%d öğe")}, {"other", str("%d öğe")}}));
      writePlist(res / "Plurals.loctable", plural);
    }
    return true;
  }();
  (void)written;
  return dir.path();
}

// The tables written above have entries for tr and en, and none for tr_TR or Base.
const std::vector<std::string> keys = {"tr_TR", "tr", "en", "Base"};

void buildTree(benchmark::State& state) {
  std::size_t built = 0;
  for (auto _ : state) built = SettingsIndex::buildItems(tree(), keys).size();
  state.counters["items"] = static_cast<double>(built);
}

// Reading and parsing every property list of the tree, nothing else.
void baselineParse(benchmark::State& state) {
  // The paths are gathered before timing, so walking the directories does not count towards the
  // baseline.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  for (auto _ : state) {
    std::size_t parsed = 0;
    // Adds 1 for a file that parses and 0 for one that gives no value.
    for (const auto& file : files) parsed += tarvolen::PropertyList::read(file).has_value();
    benchmark::DoNotOptimize(parsed);
  }
}

#ifdef TARVOLEN_BENCH_LINUX_SETTINGS
const std::vector<std::string> systemLanguages = {"tr-TR", "en"};

const tarvolen::SettingsItemTable& systemTable() {
  static const tarvolen::SettingsItemTable all(SettingsIndex::buildItems(
      tarvolen::linux_backend::installedSettingsSources(), systemLanguages));
  return all;
}

// These have 3, 8 and 20 characters. The second takes 11 bytes in UTF-8, so main counts with
// characterRanges instead of size().
const std::vector<std::string> systemQueries = {"ekr", "gece ışı", "night light schedule"};

void systemBuild(benchmark::State& state) {
  // The sources are looked up once, outside the timed loop; the time covers building items from
  // them.
  auto sources = tarvolen::linux_backend::installedSettingsSources();
  std::size_t built = 0;
  for (auto _ : state) built = SettingsIndex::buildItems(sources, systemLanguages).size();
  state.counters["items"] = static_cast<double>(built);
  state.counters["sources"] = static_cast<double>(sources.size());
}

// Reading every file the build reads, whole, and nothing else.
void baselineSystemRead(benchmark::State& state) {
  std::vector<fs::path> files{"/usr/bin/gnome-control-center",
                              "/usr/share/locale/tr/LC_MESSAGES/gnome-control-center-2.0.mo",
                              "/usr/share/locale/tr/LC_MESSAGES/xfce4-settings.mo"};
  // With an error code, opening a directory that does not exist gives an end iterator instead of
  // an exception, so the loops below add nothing where that desktop is not installed.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/share/applications", error)) {
    auto name = entry.path().filename().string();
    // Takes names such as gnome-sound-panel.desktop, and any that start with xfce.
    if ((name.starts_with("gnome-") && name.ends_with("-panel.desktop")) ||
        name.starts_with("xfce"))
      files.push_back(entry.path());
  }
  for (const auto& entry :
       fs::directory_iterator("/usr/share/gnome-control-center/keybindings", error))
    files.push_back(entry.path());
  for (const auto& entry : fs::directory_iterator("/usr/bin", error))
    if (entry.path().filename().string().starts_with("xfce4-") &&
        entry.path().filename().string().ends_with("-settings"))
      files.push_back(entry.path());
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& file : files) bytes += tarvolen::linux_backend::readWholeFile(file).size();
    benchmark::DoNotOptimize(bytes);
  }
}

void systemSearch(benchmark::State& state) {
  auto query = tarvolen::foldQuery(systemQueries[static_cast<std::size_t>(state.range(0))]);
  for (auto _ : state) benchmark::DoNotOptimize(systemTable().search(query, 4));
}

void baselineSystemScan(benchmark::State& state) {
  // Joined as in baselineScan, to search the texts of the installed applications.
  std::string needle;
  for (const auto& c : tarvolen::foldQuery(systemQueries[static_cast<std::size_t>(state.range(0))]))
    needle += c;
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& item : systemTable().items())
      hits += std::string_view(item.folded.folded).find(needle) != std::string_view::npos;
    benchmark::DoNotOptimize(hits);
  }
}

BENCHMARK(systemBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineSystemRead)->Unit(benchmark::kMillisecond);
BENCHMARK(systemSearch)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(baselineSystemScan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

// main prints search times as µs and build times as ms, so a unit changed here needs its label
// changed there.
BENCHMARK(search)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(baselineScan)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(buildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef TARVOLEN_BENCH_LINUX_SETTINGS
  // The translations come through libintl, which reads the process's locale and LANGUAGE.
  setenv("LANGUAGE", "tr", 1);
  // Locale and LANGUAGE are set before the benchmarks run, because systemTable keeps the texts of
  // its first build. The 1 given to setenv replaces a LANGUAGE already in the environment.
  std::setlocale(LC_ALL, "C.UTF-8");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const std::string& name) { return reporter.time(name); };
  std::printf(
      "\nSearch over %zu items (µs; ratio = ours / plain substring scan; target < 2000 µs):\n",
      items().size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    auto ours = time("search/" + std::to_string(i)),
         base = time("baselineScan/" + std::to_string(i));
    // Skips a query unless both of its benchmarks have a time, which also avoids a division by
    // zero.
    if (ours <= 0 || base <= 0) continue;
    // Above 1 means slower than the plain scan: 300 µs against 100 µs prints 3.00x.
    std::printf("  %2zu characters \"%s\": search %8.1f  scan %8.1f  (%.2fx)\n",
                tarvolen::characterRanges(queries[i]).size(), queries[i].c_str(), ours, base,
                ours / base);
  }
  auto build = time("buildTree"), parse = time("baselineParse");
  if (build > 0 && parse > 0)
    std::printf("Build of %d panes (ms): build %.1f  parse only %.1f  (%.2fx)\n", paneCount, build,
                parse, build / parse);
#ifdef TARVOLEN_BENCH_LINUX_SETTINGS
  auto systemBuilt = time("systemBuild"), read = time("baselineSystemRead");
  // The item count below calls systemTable(), which builds the table at this point if no system
  // search has run.
  if (systemBuilt > 0 && read > 0)
    std::printf(
        "\nThis system's settings applications (%zu items, Turkish and English):\n"
        "  build (ms): build %.1f  reading its files only %.1f  (%.2fx)\n",
        systemTable().items().size(), systemBuilt, read, systemBuilt / read);
  for (std::size_t i = 0; i < systemQueries.size(); ++i) {
    auto ours = time("systemSearch/" + std::to_string(i)),
         base = time("baselineSystemScan/" + std::to_string(i));
    if (ours <= 0 || base <= 0) continue;
    std::printf("  %2zu characters \"%s\": search %8.1f  scan %8.1f µs  (%.2fx)\n",
                tarvolen::characterRanges(systemQueries[i]).size(), systemQueries[i].c_str(), ours,
                base, ours / base);
  }
#endif
  benchmark::Shutdown();
  return 0;
}
