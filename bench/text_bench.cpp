// Folding and occurrence search over one search pass worth of screen text (20,000 texts of about 40
// characters), against a straightforward ICU baseline measured in the same run: every character
// segmented with a break iterator and folded through ICU, no shortcuts and no cache.
//
// Prints, per corpus, the pass time and the ratio baseline / ours, for the plain findOccurrences
// (which folds every text on every pass) and for a FoldedText kept beside each text. With
// --benchmark_repetitions the ratios use the medians.

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/TimeKeepingReporter.h"
#include "text/Folding.h"

namespace {

using tarvolen::FoldedQuery;
using tarvolen::TextRange;

// Sets the size of each corpus and is printed in the summary heading, so the two stay in step.
constexpr std::size_t textsPerPass = 20000;
// Applies to each text on its own, not to a whole pass. The searching passes share it, so their
// hit counts can be compared.
constexpr std::size_t occurrenceLimit = 50;

// `characters` totals the character ranges over `texts`; report() uses it to turn a pass time into
// a time per character.
struct Corpus {
  const char* name;
  std::string query;
  std::vector<std::string> texts;
  std::size_t characters = 0;
};

// The generator is seeded by the caller, so repeated runs of the same build search the same texts.
// `words` must not be empty, because the upper bound of `pick` is its size minus one.
std::vector<std::string> makeTexts(const std::vector<std::string>& words, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < textsPerPass; ++i) {
    std::string text;
    std::size_t characters = 0;
    // Length is counted in characters, not bytes, so corpora in different scripts get texts of
    // similar length. The last word may overshoot: at 39, adding "Bluetooth" and its space gives
    // 49, or 48 once the final space is removed.
    while (characters < 40) {
      const std::string& w = words[pick(rng)];
      text += w;
      text += ' ';
      characters += tarvolen::characterRanges(w).size() + 1;
    }
    text.pop_back();
    texts.push_back(std::move(text));
  }
  return texts;
}

Corpus makeCorpus(const char* name, std::string query, const std::vector<std::string>& words,
                  unsigned seed) {
  Corpus c{name, std::move(query), makeTexts(words, seed)};
  for (const std::string& t : c.texts) c.characters += tarvolen::characterRanges(t).size();
  return c;
}

const std::vector<Corpus>& corpora() {
  // Built once, on first use, which each pass does before its timed loop. The order matters: a
  // benchmark's argument is an index into this vector, so 0 is ascii, 1 turkish and 2 mixed.
  static const std::vector<Corpus> all = [] {
    std::vector<Corpus> c;
    c.push_back(makeCorpus("ascii", "network",
                           {"the",       "Display", "settings", "Wi-Fi",  "Network",
                            "Bluetooth", "sound",   "Battery",  "Open",   "file",
                            "Edit",      "View",    "window",   "help",   "Search",
                            "text",      "screen",  "keyboard", "mouse",  "Privacy",
                            "Security",  "12:45",   "2026",     "(beta)", "user@example.com",
                            "and",       "of",      "a",        "to"},
                           1));
    c.push_back(
        makeCorpus("turkish", "istanbul",
                   {"Ayarlar",  "Ekran",    "Görüntü", "Ağ",     "Şifre", "İstanbul", "çay",
                    "Güvenlik", "Gizlilik", "Klavye",  "Fare",   "Ses",   "Pil",      "Dosya",
                    "Düzen",    "Görünüm",  "Pencere", "Yardım", "Iğdır", "öğrenci",  "şehir",
                    "Çalışma",  "ve",       "bir",     "bu",     "ile",   "için",     "ISTANBUL"},
                   2));
    c.push_back(
        makeCorpus("mixed", "мир",
                   {"Привет", "мир",     "Настройки", "Ελληνικά",           "Ρυθμίσεις", "設定",
                    "画面",   "検索",    "😀",         "👍🏽",           "🇹🇷",        "café",
                    "naïve",  "Display", "한국어",    "👨‍👩‍👧", "МИР",       "Sound",
                    "中文",   "αβγ"},
                   3));
    return c;
  }();
  return all;
}

// --- The baseline ---------------------------------------------------------------------------

std::u16string utf16(std::string_view s) {
  // UTF-16 never needs more units than the UTF-8 form has bytes (four bytes become at most two
  // units), so this always has room.
  std::u16string out(s.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, s.data(),
                static_cast<int32_t>(s.size()), &status);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string normalized(const UNormalizer2* form, const std::u16string& s) {
  // Decomposition can grow a text a lot: U+FDFA alone becomes 18 units under NFKD, and one unit of
  // input gets a buffer of 20.
  std::u16string out(s.size() * 4 + 16, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = unorm2_normalize(form, s.data(), static_cast<int32_t>(s.size()),
                                          out.data(), static_cast<int32_t>(out.size()), &status);
  // On overflow ICU returns the length it needed, not the length it wrote, so a failure gives an
  // empty string instead.
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

// Owns two break iterators and a UText that its calls reuse: `text_` splits UTF-8 input into
// characters, while `folded_` counts the characters in a folded result. find() compares characters
// as strings, so query and text must both go through fold().
class Baseline {
 public:
  Baseline() {
    UErrorCode status = U_ZERO_ERROR;
    text_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    folded_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // The normalizers are shared instances that belong to ICU, so the destructor leaves them
    // alone.
    nfkd_ = unorm2_getNFKDInstance(&status);
    nfc_ = unorm2_getNFCInstance(&status);
  }
  ~Baseline() {
    ubrk_close(text_);
    ubrk_close(folded_);
    utext_close(ut_);
  }

  // Decompose, drop nonspacing marks, Turkish case folding, recompose; the lower-cased first
  // character when that is not one character.
  std::string fold(std::string_view character) {
    std::u16string s = normalized(nfkd_, utf16(character));
    std::u16string stripped;
    for (std::size_t i = 0; i < s.size();) {
      UChar32 c;
      const std::size_t start = i;
      // Advances `i` by one or two units, which is why the loop has no increment; copying from
      // `start` keeps a surrogate pair whole.
      U16_NEXT(s.data(), i, s.size(), c);
      if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(s, start, i - start);
    }
    // Full case folding yields at most three units for one.
    std::u16string caseFolded(stripped.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    caseFolded.resize(static_cast<std::size_t>(u_strFoldCase(
        caseFolded.data(), static_cast<int32_t>(caseFolded.size()), stripped.data(),
        static_cast<int32_t>(stripped.size()), U_FOLD_CASE_EXCLUDE_SPECIAL_I, &status)));
    // Joins what decomposition split but the mark filter kept: "한" becomes three jamo, none of
    // them a nonspacing mark, and is one syllable again here.
    std::u16string result = normalized(nfc_, caseFolded);
    for (char16_t& c : result) {
      if (c == u'\u0131') c = u'i';
    }
    ubrk_setText(folded_, result.data(), static_cast<int32_t>(result.size()), &status);
    int count = 0;
    for (ubrk_first(folded_); ubrk_next(folded_) != UBRK_DONE;) ++count;
    // The input comes back unfolded when the result is not exactly one character: the ligature "ﬁ"
    // would become two, and a lone combining mark would become none.
    if (count != 1) return std::string(character);
    std::string out(result.size() * 3, '\0');
    int32_t length = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, result.data(),
                static_cast<int32_t>(result.size()), &status);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }

  FoldedQuery foldQuery(std::string_view query) {
    FoldedQuery q;
    for (const auto& [begin, end] : segment(query))
      q.push_back(fold(query.substr(begin, end - begin)));
    return q;
  }

  // Folds the whole text on each call, then scans from left to right. An empty query finds
  // nothing. Ranges are byte offsets into `text`, with the end excluded.
  std::vector<TextRange> find(const FoldedQuery& q, std::string_view text, std::size_t limit) {
    const std::vector<std::pair<std::size_t, std::size_t>> chars = segment(text);
    std::vector<std::string> s;
    for (const auto& [begin, end] : chars) s.push_back(fold(text.substr(begin, end - begin)));
    std::vector<TextRange> found;
    const std::size_t d = q.size(), n = s.size();
    for (std::size_t i = 0; d > 0 && i + d <= n && found.size() < limit;) {
      std::size_t j = 0;
      while (j < d && s[i + j] == q[j]) ++j;
      if (j == d) {
        // The last character has no successor to take an end from. For "istanbul" in "bu
        // ISTANBUL", i is 3 and 3 + 8 equals n, so the range is {3, 11}.
        found.push_back({chars[i].first, i + d == n ? text.size() : chars[i + d].first});
        // Hits never overlap: "aa" is found once in "aaa".
        i += d;
      } else {
        ++i;
      }
    }
    return found;
  }

 private:
  // A UText over UTF-8 is indexed in bytes, so the pairs can be passed straight to substr(): "çay"
  // gives {0,2}, {2,3}, {3,4}. Empty text gives no pairs.
  std::vector<std::pair<std::size_t, std::size_t>> segment(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Reopens the same UText after the first call instead of allocating another. It refers to the
    // caller's bytes without copying them.
    ut_ = utext_openUTF8(ut_, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(text_, ut_, &status);
    std::vector<std::pair<std::size_t, std::size_t>> chars;
    for (int32_t b = ubrk_first(text_), e = ubrk_next(text_); e != UBRK_DONE;
         b = e, e = ubrk_next(text_)) {
      chars.emplace_back(static_cast<std::size_t>(b), static_cast<std::size_t>(e));
    }
    return chars;
  }

  UBreakIterator* text_ = nullptr;
  UBreakIterator* folded_ = nullptr;
  UText* ut_ = nullptr;
  const UNormalizer2* nfkd_ = nullptr;
  const UNormalizer2* nfc_ = nullptr;
};

// --- The passes -----------------------------------------------------------------------------

void report(benchmark::State& state, const Corpus& c, std::size_t hits) {
  state.counters["hits"] = static_cast<double>(hits);
  // The inverted rate is seconds per character: 8 ms over 800,000 characters gives 10 ns.
  state.counters["ns/char"] = benchmark::Counter(
      static_cast<double>(c.characters),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(c.name);
}

void baselinePass(benchmark::State& state) {
  const Corpus& c = corpora()[static_cast<std::size_t>(state.range(0))];
  Baseline baseline;
  std::size_t hits = 0;
  for (auto _ : state) {
    const FoldedQuery q = baseline.foldQuery(c.query);
    // Reset on each iteration, so the reported hits are those of one pass, however many iterations
    // run.
    hits = 0;
    for (const std::string& t : c.texts) hits += baseline.find(q, t, occurrenceLimit).size();
    benchmark::DoNotOptimize(hits);
  }
  report(state, c, hits);
}

void plainPass(benchmark::State& state) {
  const Corpus& c = corpora()[static_cast<std::size_t>(state.range(0))];
  std::size_t hits = 0;
  for (auto _ : state) {
    const FoldedQuery q = tarvolen::foldQuery(c.query);
    hits = 0;
    for (const std::string& t : c.texts)
      hits += tarvolen::findOccurrences(q, t, occurrenceLimit).size();
    benchmark::DoNotOptimize(hits);
  }
  report(state, c, hits);
}

void foldedTextPass(benchmark::State& state) {
  const Corpus& c = corpora()[static_cast<std::size_t>(state.range(0))];
  std::vector<tarvolen::FoldedText> folded;
  // Folding the texts happens before the timed loop, so this pass times only the query folding and
  // the search; foldTexts measures the cost left out here.
  for (const std::string& t : c.texts) folded.push_back(tarvolen::foldText(t));
  std::size_t hits = 0;
  for (auto _ : state) {
    const FoldedQuery q = tarvolen::foldQuery(c.query);
    hits = 0;
    for (const tarvolen::FoldedText& t : folded) {
      hits += tarvolen::findOccurrences(q, t, occurrenceLimit).size();
    }
    benchmark::DoNotOptimize(hits);
  }
  report(state, c, hits);
}

void foldTexts(benchmark::State& state) {
  const Corpus& c = corpora()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    for (const std::string& t : c.texts) benchmark::DoNotOptimize(tarvolen::foldText(t));
  }
  report(state, c, 0);
}

// The range must cover the indexes of corpora(). The argument also becomes part of the result
// name, as in "baselinePass/0", which main() looks up.
BENCHMARK(baselinePass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(plainPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(foldedTextPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(foldTexts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvolen::TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nPass over %zu texts (time in ms; ratio = baseline / ours):\n", textsPerPass);
  for (std::size_t i = 0; i < corpora().size(); ++i) {
    auto time = [&](const char* name) {
      std::string key = name;
      key += '/';
      key += std::to_string(i);
      return reporter.time(key);
    };
    const double base = time("baselinePass"), plain = time("plainPass"),
                 folded = time("foldedTextPass");
    // A row needs all three times, so a corpus without one of them is skipped; this also keeps the
    // divisors above zero.
    if (base <= 0 || plain <= 0 || folded <= 0) continue;
    std::printf("  %-8s baseline %8.2f  plain %6.2f (%5.1fx)  FoldedText %6.3f (%6.1fx)\n",
                corpora()[i].name, base, plain, base / plain, folded, base / folded);
  }
  benchmark::Shutdown();
  return 0;
}
