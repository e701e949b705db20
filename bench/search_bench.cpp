// One search pass of the session (FindController::computeMatches with the real matchTextNodes, over
// an application that answers character bounds at once) over 20,000 text nodes of about 40
// characters of ASCII-heavy, Turkish and mixed-script interface text. Nodes carrying the folded
// texts the walk keeps are measured against the old path that folds every value on every pass,
// and against a baseline that segments and folds every character with ICU directly. Prints the
// times and ratios after the table; the target is under 8 ms per pass.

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

#include "accessibility/TextNodeMatcher.h"
#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "bench/TimeKeepingReporter.h"
#include "search/FindController.h"

namespace tarvolen {
namespace {

// Searches generated node lists for one word in three ways: a whole session pass, the matcher
// alone and a direct ICU version. Each list is built at its first request and then kept, so the
// benchmarks of one script read the same texts, and fakes answer the accessibility calls without
// delay. Benchmark names come from the function and its arguments, and main asks the reporter for
// times by those names, so the two must change together.
constexpr int nodeCount = 20000;
// Indexes 0, 60 and so on up to 19980 carry the word, which makes 334 nodes.
constexpr int occurrenceEvery = 60;  // about 330 nodes hold the query
constexpr std::size_t perTextLimit = 50;
// Holds the whole grid of frameOf: the last column ends at x = 2900 and the last row at y = 1908,
// so the clip cuts no node.
const Rect window(0, 0, 3000, 2000);
constexpr ProcessID pid = 4242;

// equals and hash both rest on the id, so equal elements hash alike. A reference of another type
// fails the cast and compares unequal.
class ElementRef final : public AXElementRef {
 public:
  explicit ElementRef(int id) : id_(id) {}
  bool equals(const AXElementRef& other) const override {
    auto o = dynamic_cast<const ElementRef*>(&other);
    return o && o->id_ == id_;
  }
  std::size_t hash() const override { return static_cast<std::size_t>(id_); }
  int id() const { return id_; }

 private:
  int id_;
};

// Lays nodes on a grid of 10 columns and 95 rows. Node 123 falls in column 3, row 12, at (880,
// 250). After 950 cells the grid starts again, so nodes 0 and 950 share a frame and a frame does
// not identify a node.
Rect frameOf(int node) { return Rect(10 + (node % 10) * 290, 10 + (node / 10 % 95) * 20, 280, 18); }

// The texts a pass searches, by kind of script.
enum Kind { ascii, turkish, mixed, kindCount };
const char* const kindNames[] = {"ASCII-heavy", "Turkish", "mixed-script"};

// kind indexes the array unchecked, so it must be below kindCount. No word contains the query,
// which leaves the hits to the word makeNodes puts in front.
const std::vector<std::string>& vocabulary(int kind) {
  static const std::vector<std::string> words[] = {
      {"File",   "Edit",   "View",   "Window", "Help",  "Save",   "Cancel",  "Open",
       "Recent", "Export", "Import", "42",     "Notes", "Find",   "Replace", "Bold",
       "Italic", "(3)",    "Close",  "Print",  "Zoom",  "Search", "Tab",     "Undo",
       "Redo",   "Copy",   "Paste",  "Delete", "Font",  "Size",   "v2.1",    "100%"},
      {"Dosya",   "Düzenle",  "Görünüm", "Pencere", "Yardım",  "Kaydet", "İptal",    "Ayarlar",
       "Çıkış",   "Şablon",   "Öğe",     "Güncel",  "ıslak",   "ÇAY",    "İSTANBUL", "Yer imi",
       "Sekme",   "Bağlantı", "Paylaş",  "Sil",     "Geri al", "Yinele", "Değiştir", "Şifre",
       "Görüntü", "Ölçek",    "Işık",    "Üst",     "Sayfa",   "Arama",  "Gizlilik", "Ekran"},
      {"Dosya",
       "File",
       "résumé",
       "naïve",
       "Export…",
       "über",
       "straße",
       "İSTANBUL",
       "Ελληνικά",
       "Привет",
       "Файл",
       "ファイル",
       "编辑",
       "보기",
       "😀",
       "👩‍👩‍👧",
       "🇹🇷",
       "cafe\u0301",
       "e\u0323\u0302",
       "—",
       "•",
       "✓",
       "2026-12-18",
       "ıslak",
       "Çıkış",
       "Öğe",
       "العربية",
       "עברית",
       "हिन्दी",
       "ไทย",
       "Ǆemal",
       "ﬁle"},
  };
  return words[kind];
}

// Nodes as the walk makes them (their texts folded once) or, for the old path, without.
std::vector<AXNode> makeNodes(int kind, bool folded) {
  const auto& words = vocabulary(kind);
  // The fixed seed gives the folded and the unfolded list the same texts, so their times can be
  // compared.
  std::mt19937 random(7);
  std::vector<AXNode> nodes;
  nodes.reserve(nodeCount);
  for (int i = 0; i < nodeCount; ++i) {
    std::string text;
    // Capitalised while the query is in lower case, so a hit depends on case folding.
    if (i % occurrenceEvery == 0) text = "Merhaba ";
    // Counts UTF-8 bytes: the word that brings the text to 40 bytes or more is the last, and
    // accented or non-Latin texts have fewer characters than that.
    while (text.size() < 40) {
      text += words[random() % words.size()];
      text += ' ';
    }
    AXNode n;
    n.element = AXElement(std::make_shared<ElementRef>(i));
    n.pid = pid;
    n.value = text;
    n.labels = {};
    n.frame = frameOf(i);
    n.clip = window;
    n.windowFrame = window;
    // Fills foldedValue, which findOccurrencesAlone dereferences without a check.
    if (folded) n.foldTexts();
    nodes.push_back(std::move(n));
  }
  return nodes;
}

// An empty vector means the list is not built yet, which works because nodeCount is above zero.
// folded serves as index 0 or 1.
const std::vector<AXNode>& nodes(int kind, bool folded) {
  static std::vector<AXNode> all[kindCount][2];
  auto& n = all[kind][folded];
  if (n.empty()) n = makeNodes(kind, folded);
  return n;
}

// The baseline takes the whole node frame as the box and asks the application for nothing.
Match boxByFrame(const AXNode& n) {
  Match m;
  m.rect = n.frame;
  m.source = Match::Source::accessibility;
  m.element = n.element;
  m.pid = n.pid;
  m.windowFrame = n.windowFrame;
  return m;
}

// An application that answers every character-bounds request at once with a box inside the node.
class InstantAccessibility final : public Accessibility {
 public:
  AXElement applicationElement(ProcessID) override { return {}; }
  std::optional<ProcessID> processID(const AXElement&) override { return pid; }
  AXError setMessagingTimeout(const AXElement&, double) override { return AXError::success; }
  AXValue copyAttribute(const AXElement&, const std::string&) override { return AXError::noValue; }
  std::vector<AXValue> copyAttributes(const AXElement&, const std::vector<std::string>&) override {
    return {};
  }
  // Turns the element's id back into its frame and puts the range in it at 7 units a character,
  // whatever the attribute's name. For node 0, location 0 and length 7 give the box (10, 12, 49,
  // 14). The box stays inside the node while location plus length is at most 40.
  AXValue copyParameterizedAttribute(const AXElement& element, const std::string&,
                                     const AXValue& parameter) override {
    auto* ref = element.as<ElementRef>();
    auto* range = parameter.range();
    if (!ref || !range) return AXError::illegalArgument;
    Rect frame = frameOf(ref->id());
    return Rect(frame.minX() + static_cast<double>(range->location) * 7, frame.minY() + 2,
                static_cast<double>(range->length) * 7, 14);
  }
  AXError setAttribute(const AXElement&, const std::string&, const AXValue&) override {
    return AXError::success;
  }
  AXError performAction(const AXElement&, const std::string&) override { return AXError::success; }
  bool isProcessTrusted(bool) override { return true; }
};

// The session's matcher over an application that answers at once, so the pass's own work shows.
class InstantReader final : public AccessibilityReader {
 public:
  std::vector<AXNode> collectTextNodes(ProcessID, int, double) override { return {}; }
  std::vector<Match> matchTextNodes(const FoldedQuery& query,
                                    const std::vector<AXNode>& nodes) override {
    // The qualified name is needed: inside the class the plain name finds this method, which takes
    // two arguments.
    return tarvolen::matchTextNodes(ax_, query, nodes);
  }
  void scrollIntoView(const AXElement&) override {}
  void resetEnhancedInterfaces() override {}
  void revealInSettingsSheet(ProcessID, const FoldedQuery&) override {}
  std::optional<AXNode> findSettingsControl(ProcessID, const FoldedQuery&) override {
    return std::nullopt;
  }

 private:
  InstantAccessibility ax_;
};

// Copies the node list, so it is called before the timed loop. The window has the pid and frame
// the nodes carry, and the recognised lines are an empty list, not a null pointer.
SearchContext context(int kind, bool folded) {
  SearchContext c;
  c.windows = {{pid, window}};
  c.folded = foldQuery("merhaba");
  c.axNodes = std::make_shared<const std::vector<AXNode>>(nodes(kind, folded));
  c.ocrLines = std::make_shared<const std::vector<OCRLine>>();
  c.wantsSuggestions = true;
  return c;
}

// Arguments: the kind of text, and whether the nodes carry their folded texts (1) or every pass
// folds them again (0, the old path).
void computeMatches(benchmark::State& state) {
  InstantReader reader;
  fake::FakeScreenReader screen;
  fake::FakeSettingsSearch settings;
  auto c = context(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = FindController::computeMatches(c, reader, screen, settings);
    hits = result.ordered.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

// The matcher's own share: findOccurrences over the kept folded texts, nothing else.
void findOccurrencesAlone(benchmark::State& state) {
  auto query = foldQuery("merhaba");
  const auto& all = nodes(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& n : all) found += findOccurrences(query, *n.foldedValue, perTextLimit).size();
    benchmark::DoNotOptimize(found);
  }
}

// Folds one character with ICU as a first implementation would: decompose, drop the marks, fold
// case.
icu::UnicodeString foldWithICU(const icu::UnicodeString& character, const icu::Normalizer2& nfd) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString decomposed = nfd.normalize(character, status);
  icu::UnicodeString bare;
  // Steps by code point through UTF-16: k grows by 2 above U+FFFF and by 1 otherwise. Ö arrives as
  // O plus a combining diaeresis and leaves as O.
  for (int32_t k = 0; k < decomposed.length();) {
    UChar32 c = decomposed.char32At(k);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    k += U16_LENGTH(c);
  }
  return bare.foldCase(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
}

void baselineICU(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared normaliser, so it is not deleted; the break iterator below belongs to the
  // caller.
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale("tr_TR"), status));
  std::vector<icu::UnicodeString> query;
  for (const char* c : {"m", "e", "r", "h", "a", "b", "a"})
    query.push_back(icu::UnicodeString::fromUTF8(c));
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<Match> found;
    for (const auto& n : nodes(static_cast<int>(state.range(0)), false)) {
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(*n.value);
      // The iterator refers to this string, so text must stay alive and unchanged until the loop
      // over the boundaries ends.
      graphemes->setText(text);
      std::vector<icu::UnicodeString> folded;
      // Two neighbouring boundaries enclose one grapheme. For an empty text the first next() is
      // already DONE, and folded stays empty.
      for (int32_t start = graphemes->first(), end = graphemes->next();
           end != icu::BreakIterator::DONE; start = end, end = graphemes->next())
        folded.push_back(foldWithICU(icu::UnicodeString(text, start, end - start), *nfd));
      std::size_t count = 0;
      // Written as a sum, the bound cannot underflow when the text is shorter than the query.
      // After a hit the scan skips the whole query, so hits do not overlap: one at 0 continues at
      // 7.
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
    // 334 for each kind, as the word stands once in each node that carries it.
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

// Registers six runs, computeMatches/0/0 to computeMatches/2/1, with the kind first and folded
// second.
BENCHMARK(computeMatches)
    ->ArgsProduct({{ascii, turkish, mixed}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(findOccurrencesAlone)->DenseRange(ascii, mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineICU)->DenseRange(ascii, mixed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolen

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time = [&](const std::string& name) { return reporter.time(name); };
  std::printf("\nSearch pass over %d nodes (ms; target < 8 ms):\n", tarvolen::nodeCount);
  for (int kind = 0; kind < tarvolen::kindCount; ++kind) {
    auto k = std::to_string(kind);
    double ours = time("computeMatches/" + k + "/1"), old = time("computeMatches/" + k + "/0");
    double baseline = time("baselineICU/" + k), plain = time("findOccurrencesAlone/" + k);
    // A time that is not above zero drops its column and stays out of the divisions. Above 1 means
    // ours is faster: 4 ms against 12 ms prints 3.00x.
    if (ours > 0 && old > 0)
      std::printf("  %-13s folded once %.2f  folded every pass %.2f (old / ours %.2fx)",
                  tarvolen::kindNames[kind], ours, old, old / ours);
    if (ours > 0 && baseline > 0)
      std::printf("  ICU per character %.2f (%.1fx)", baseline, baseline / ours);
    if (plain > 0) std::printf("  findOccurrences alone %.2f", plain);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
