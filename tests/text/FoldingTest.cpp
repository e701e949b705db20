/*
 * Checks character folding, the query and text folding, and the search for folded queries, with
 * tables of written cases and with random texts from fixed seeds. Ranges are half-open byte
 * offsets into the unfolded UTF-8 text. On random texts, characterRanges is held against ICU, and
 * findOccurrences against a plain loop that itself relies on characterRanges and foldCharacter, so
 * an error in those two has to be caught by their own tests.
 */
#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "text/Folding.h"

namespace tarvolen {
namespace {

std::size_t characterCount(std::string_view s) { return characterRanges(s).size(); }

TEST(FoldCharacter, FoldsCaseDiacriticsWidthAndTurkishLetters) {
  struct Case {
    std::string in, out;
  };
  // The four letters I, i, İ and ı all meet in "i". "ß" stays one character instead of becoming
  // "ss", and malformed bytes come back unchanged.
  const std::vector<Case> cases = {
      {"I", "i"},       {"i", "i"},       {"İ", "i"},       {"ı", "i"},
      {"Ş", "s"},       {"ş", "s"},       {"Ğ", "g"},       {"Ü", "u"},
      {"Ö", "o"},       {"Ç", "c"},       {"É", "e"},       {"e\u0301", "e"},
      {"Ａ", "a"},      {"ｶ", "カ"},      {"Ω", "ω"},       {"Д", "д"},
      {"Ï", "i"},       {"I\u0307", "i"}, {"ǅ", "ǆ"},       {"7", "7"},
      {"-", "-"},       {" ", " "},       {"~", "~"},       {"\t", "\t"},
      {"\r\n", "\r\n"}, {"\r", "\r"},     {"…", "…"},       {"ß", "ß"},
      {"ẞ", "ß"},       {"🇹🇷", "🇹🇷"},     {"\xFF", "\xFF"}, {"\xE2\x82", "\xE2\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(foldCharacter(c.in), c.out) << c.in;
}

TEST(FoldCharacter, AlwaysGivesOneCharacterAndIgnoresCanonicalForm) {
  // Characters that a compatibility mapping would spread over several, as "ﬁ" to "fi", or that are
  // built from several code points. One folded entry per character is what lets
  // referenceOccurrences turn an index back into a range.
  for (std::string c : {"…", "ﬁ", "㎞", "①", "ﷺ", "👨‍👩‍👧", "👍🏽", "1️⃣",
                        "🏳️‍🌈", "각", "क्ष", "\u0301", "ŉ", "ΐ", "ﬀ", "İ\u0301",
                        "\u0600"
                        "1"}) {
    // Guards the table itself: the next check means little unless the input is one character.
    EXPECT_EQ(characterCount(c), 1u) << c;
    EXPECT_EQ(characterCount(foldCharacter(c)), 1u) << c;
  }
  // Canonically equivalent spellings fold alike: composed and decomposed letters, the angstrom
  // sign, two marks in either order, and a Hangul syllable against its three parts.
  EXPECT_EQ(foldCharacter("\u00C5"), foldCharacter("A\u030A"));
  EXPECT_EQ(foldCharacter("\u212B"), foldCharacter("\u00E5"));
  EXPECT_EQ(foldCharacter("\u1E69"), foldCharacter("s\u0323\u0307"));
  EXPECT_EQ(foldCharacter("s\u0307\u0323"), foldCharacter("s\u0323\u0307"));
  EXPECT_EQ(foldCharacter("\uAC01"), foldCharacter("\u1100\u1161\u11A8"));
}

TEST(FoldQuery, TrimsWhiteSpaceAndKeepsOneEntryPerCharacter) {
  EXPECT_EQ(foldQuery("Wi-Fi"), foldQuery("WI-FI"));
  EXPECT_EQ(foldQuery(" \t\u3000Wi-Fi\u00A0\r\n"), (FoldedQuery{"w", "i", "-", "f", "i"}));
  EXPECT_EQ(foldQuery("İstanbul"), foldQuery("ISTANBUL"));
  // White space inside the query stays, and "\r\n" is a single entry because it is a single
  // character.
  EXPECT_EQ(foldQuery("a \r\nb"), (FoldedQuery{"a", " ", "\r\n", "b"}));
  EXPECT_EQ(foldQuery("re\u0301sume\u0301"), foldQuery("résumé"));
  EXPECT_EQ(foldQuery("re\u0301sume\u0301").size(), 6u);
  EXPECT_EQ(foldQuery("x\xFFy"), (FoldedQuery{"x", "\xFF", "y"}));
  EXPECT_TRUE(foldQuery("").empty());
  EXPECT_TRUE(foldQuery(" \n\t\u2003\u3000 ").empty());
}

TEST(FindOccurrences, FindsFoldedQueriesAsRangesOfTheUnfoldedText) {
  struct Case {
    std::string query, text;
    std::size_t limit;
    std::vector<TextRange> expected;
  };
  // Offsets count bytes of the original: "İ" takes two, so "İSTANBUL" covers 0 to 9. Matches do
  // not overlap: "aaa" in "aaaaa" is found once, since only two letters are left after it. A
  // malformed byte between x and y keeps "xy" from matching there.
  const std::vector<Case> cases = {
      {"Istanbul", "İSTANBUL", 50, {{0, 9}}},
      {"Istanbul", "x istanbul ıstanbul", 50, {{2, 10}, {11, 20}}},
      {"cay", "Bir Çay lütfen", 50, {{4, 8}}},
      {"resume", "my résumé.", 50, {{3, 11}}},
      {"résumé", "my re\u0301sume\u0301", 50, {{3, 13}}},
      {"stan", "İstanbul", 50, {{2, 6}}},
      {"ul", "İstanbul", 50, {{7, 9}}},
      {"aa", "aaaa", 50, {{0, 2}, {2, 4}}},
      {"aaa", "aaaaa", 50, {{0, 3}}},
      {"a", "aaaa", 2, {{0, 1}, {1, 2}}},
      {"a", "aaaa", 0, {}},
      {"abcde", "abcd", 50, {}},
      {"", "abcd", 50, {}},
      {"ab", "", 50, {}},
      {"wi-fi", "Wi-Fi, WI-FI", 50, {{0, 5}, {7, 12}}},
      {"a\r\nb", "a\r\nb", 50, {{0, 4}}},
      {"a", "\r\na", 50, {{2, 3}}},
      {"e", "é\r\né", 50, {{0, 2}, {4, 6}}},
      // The e of an e with a combining accent is the whole character.
      {"e", "e\u0301", 50, {{0, 3}}},
      {"xy", "x\xC3y\xFFxy", 50, {{4, 6}}},
      {"\xFF"
       "x",
       "x\xFFx",
       50,
       {{1, 3}}},
      {"ab", "abab", 1, {{0, 2}}},
      {"😀b", "a😀b😀B", 50, {{1, 6}, {6, 11}}},
      {"дом", "ДОМ и Дом", 50, {{0, 6}, {10, 16}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findOccurrences(foldQuery(c.query), c.text, c.limit), c.expected)
        << c.query << " in " << c.text;
  }
}

TEST(FindOccurrences, NeverSplitsACharacterOfTheText) {
  // "a" is not a character of these texts even though their folded bytes would contain it.
  EXPECT_TRUE(findOccurrences(foldQuery("a"), "\r\n", 50).empty());
  // These queries are built by hand, as foldQuery trims white space. Their bytes begin the text's
  // only character, but a match has to end where a character ends.
  EXPECT_TRUE(findOccurrences(FoldedQuery{"\r"}, "\r\n", 50).empty());
  EXPECT_TRUE(findOccurrences(FoldedQuery{"🇹"}, "🇹🇷", 50).empty());
  EXPECT_TRUE(findOccurrences(FoldedQuery{"\xF0\x9F"}, "\xF0\x9F\x98\x80", 50).empty());
}

TEST(FindOccurrences, HandlesCharactersWithLongRunsOfMarks) {
  std::string marked = "a";
  for (int i = 0; i < 200; ++i) marked += "\u0301";
  EXPECT_EQ(foldCharacter(marked), "a");
  // marked is 1 + 200 * 2 = 401 bytes, so the text has 805 bytes but five characters. The matches
  // are 1 to 403 and 403 to 805.
  const std::string text = "x" + marked + "b" + marked + "B";
  EXPECT_EQ(characterCount(text), 5u);
  EXPECT_EQ(findOccurrences(foldQuery("ab"), text, 50),
            (std::vector<TextRange>{{1, 2 + marked.size()}, {2 + marked.size(), text.size()}}));
}

TEST(CharacterRanges, SplitsUserPerceivedCharactersAndMalformedBytes) {
  struct Case {
    std::string text;
    std::vector<TextRange> expected;
  };
  // The family is three 4-byte emoji and two 3-byte joiners, 18 bytes. Four flag letters pair up
  // from the left, 8 bytes a pair. Malformed input gives one range per byte, also for overlong
  // forms and surrogates, and a mark does not attach to such a byte.
  const std::vector<Case> cases = {
      {"", {}},
      {"ab", {{0, 1}, {1, 2}}},
      {"a\r\nb", {{0, 1}, {1, 3}, {3, 4}}},
      {"\n\r", {{0, 1}, {1, 2}}},
      {"e\u0301x", {{0, 3}, {3, 4}}},
      {"👨‍👩‍👧!", {{0, 18}, {18, 19}}},
      {"🇹🇷🇩🇪", {{0, 8}, {8, 16}}},
      {"\xE2\x82"
       "A",
       {{0, 1}, {1, 2}, {2, 3}}},
      {"\xFF\u0301", {{0, 1}, {1, 3}}},
      {"\xC0\xAF\xED\xA0\x80", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {"\xF4\x90\x80\x80", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(characterRanges(c.text), c.expected) << c.text;
}

// Plain ICU segmentation, to check the scanner's shortcuts against.
std::vector<TextRange> icuCharacterRanges(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  // Over UTF-8 text the iterator reports byte offsets, so its breaks compare directly with
  // TextRange.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  ubrk_setUText(it, ut, &status);
  // ICU functions do nothing once status holds an error, so one check covers the three calls.
  EXPECT_TRUE(U_SUCCESS(status));
  std::vector<TextRange> ranges;
  // Each boundary ends one range and begins the next. On empty text the first ubrk_next gives
  // UBRK_DONE and no range is added.
  for (int32_t begin = ubrk_first(it), end = ubrk_next(it); end != UBRK_DONE;
       begin = end, end = ubrk_next(it)) {
    ranges.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
  }
  ubrk_close(it);
  utext_close(ut);
  return ranges;
}

// Code points that take part in the grapheme rules.
const std::vector<std::string> rulePieces = {
    "a",      "Z",      " ",      "\r",     "\n",     "\t",     "ş",          "İ",
    "é",      "\u0301", "\u0308", "\u200D", "🏽",   "👍",      "👩",          "❤",
    "\uFE0F", "🇹",      "🇷",      "\u1100", "\u1161", "\u11A8", "\uAC00",     "\uAC01",
    "क",      "\u094D", "\u093F", "\u0600", "ا",      "д",      "Ω",          "中",
    "…",      "\u0085", "\u200B", "Ａ",     "\u0E33", "\u20E3", "#",          "\U000E0067",
    "🏴",   "©",      "\u0995", "\u09CD", "\u0DCA", "\u200C", "\U000110BD", "\U0001F3FB",
};
// Mostly ASCII, around the letters' edges, with the odd break-up.
const std::vector<std::string> asciiPieces = {
    "A", "Z", "a",  "z",  "@", "[",      "`",    "{",  "0",  " ",        "-",
    "M", "q", "\r", "\n", "é", "\u0301", "\xFF", "AB", "yz", "CDEFGHIJ",
};

std::string randomText(std::mt19937& rng, std::size_t length,
                       const std::vector<std::string>& pieces = rulePieces) {
  // pieces must not be empty, or size() - 1 wraps around. Neighbouring pieces may merge, as "🇹"
  // and "🇷" into a flag, so length counts pieces, not characters.
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string s;
  for (std::size_t i = 0; i < length; ++i) s += pieces[pick(rng)];
  return s;
}

TEST(CharacterRanges, AgreesWithIcuOnRandomTexts) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomText(rng, 1 + static_cast<std::size_t>(round % 12));
    ASSERT_EQ(characterRanges(text), icuCharacterRanges(text)) << text;
  }
}

// The search as a plain loop over folded characters.
std::vector<TextRange> referenceOccurrences(const FoldedQuery& q, const std::string& text,
                                            std::size_t limit) {
  const std::vector<TextRange> chars = characterRanges(text);
  std::vector<std::string> s;
  for (TextRange r : chars) s.push_back(foldCharacter(text.substr(r.begin, r.size())));
  std::vector<TextRange> found;
  const std::size_t d = q.size(), n = s.size();
  // An empty query would equal any position, and i would never move on.
  if (d == 0 || n < d) return found;
  for (std::size_t i = 0; i + d <= n && found.size() < limit;) {
    if (std::equal(q.begin(), q.end(), s.begin() + static_cast<std::ptrdiff_t>(i))) {
      // The range ends where the next character begins, or at the end of the text. For "ab" in
      // "abab", i = 0 gives 0 to 2, and i = 2 reaches n and gives 2 to 4.
      found.push_back({chars[i].begin, i + d == n ? text.size() : chars[i + d].begin});
      i += d;
    } else {
      ++i;
    }
  }
  return found;
}

TEST(FindOccurrences, BothOverloadsAgreeWithAPlainCharacterLoop) {
  std::mt19937 rng(11);
  std::vector<std::string> texts = {
      "İstanbul'da çay", "aaaa",       "résumé re\u0301sume\u0301 RESUME",
      "x\xFFy\xE2\x82z", "a\r\nb\r\n", "中文 Ελληνικά Русский 😀"};
  for (int i = 0; i < 150; ++i) texts.push_back(randomText(rng, 20));
  for (int i = 0; i < 150; ++i) texts.push_back(randomText(rng, 30, asciiPieces));
  std::vector<FoldedQuery> queries = {foldQuery("ist"),   foldQuery("aa"),    foldQuery("resume"),
                                      foldQuery("\xFFy"), foldQuery("\r\nb"), foldQuery("ελλ")};
  for (int i = 0; i < 40; ++i) {
    FoldedQuery q = foldQuery(randomText(rng, 1 + static_cast<std::size_t>(i % 3)));
    // Random pieces can be white space only, which foldQuery trims to nothing.
    if (!q.empty()) queries.push_back(q);
    q = foldQuery(randomText(rng, 1 + static_cast<std::size_t>(i % 4), asciiPieces));
    if (!q.empty()) queries.push_back(q);
  }
  for (const std::string& text : texts) {
    const FoldedText folded = foldText(text);
    EXPECT_EQ(folded.characterCount(), characterCount(text));
    for (const FoldedQuery& q : queries) {
      for (std::size_t limit : {std::size_t{1}, std::size_t{50}}) {
        const auto expected = referenceOccurrences(q, text, limit);
        ASSERT_EQ(findOccurrences(q, text, limit), expected) << text;
        ASSERT_EQ(findOccurrences(q, folded, limit), expected) << text;
      }
    }
  }
}

TEST(FoldText, KeepsPositionsOnlyOnTheSidesThatNeedThem) {
  struct Case {
    std::string text, folded;
    bool hasTextStarts, hasFoldedStarts;
  };
  // Starts are kept only where characters and bytes part ways. In the first case "ı" shrinks from
  // two bytes to one, so only the original needs them; "\r\n" and the Cyrillic letters take two
  // bytes on both sides.
  const std::vector<Case> cases = {
      {"Wi-Fi Ayarları", "wi-fi ayarlari", true, false},
      {"ABC def", "abc def", false, false},
      {"x\xFFy", "x\xFFy", false, false},
      {"a\r\nb", "a\r\nb", true, true},
      {"Дом", "дом", true, true},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    const FoldedText t = foldText(c.text);
    EXPECT_EQ(t.folded, c.folded) << c.text;
    EXPECT_EQ(t.textStarts.empty(), !c.hasTextStarts) << c.text;
    EXPECT_EQ(t.foldedStarts.empty(), !c.hasFoldedStarts) << c.text;
    EXPECT_EQ(t.characterCount(), characterCount(c.text)) << c.text;
  }
  const FoldedText cyrillic = foldText("Дом!");
  // Four characters give five entries, the last being the length: three letters of two bytes and a
  // one-byte mark end at 7.
  EXPECT_EQ(cyrillic.textStarts, (std::vector<std::size_t>{0, 2, 4, 6, 7}));
  EXPECT_EQ(cyrillic.foldedStarts, (std::vector<std::size_t>{0, 2, 4, 6, 7}));
}

TEST(FindOccurrences, GivesTheSameResultsOnSeveralThreads) {
  std::mt19937 rng(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back(randomText(rng, 15));
  const FoldedQuery query = foldQuery("e");
  std::vector<std::vector<TextRange>> expected;
  std::size_t hits = 0;
  for (const std::string& t : texts) {
    // Computed before the threads start and with the unfolded overload, while the threads fold
    // each text themselves.
    expected.push_back(findOccurrences(query, t, 50));
    hits += expected.back().size();
  }
  // Without enough hits the threads would mostly compare empty lists.
  ASSERT_GT(hits, 20u);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    // k is captured by value because the loop changes it. Each thread writes only its own counter,
    // so no lock is needed.
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (findOccurrences(query, foldText(texts[i]), 50) != expected[i]) ++mismatches[k];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0, 0}));
}

TEST(Utf16Length, CountsUtf16UnitsOfABytePrefix) {
  const std::string text =
      "a😀İ\xFF"
      "b";  // 1 + 4 + 2 + 1 + 1 bytes
  // The units add up as 1 + 2 + 1 + 1 + 1: the emoji is a surrogate pair and the malformed byte
  // counts as one. So 7 bytes, up to the end of "İ", give 4.
  EXPECT_EQ(utf16Length(text, 0), 0u);
  EXPECT_EQ(utf16Length(text, 1), 1u);
  EXPECT_EQ(utf16Length(text, 5), 3u);
  EXPECT_EQ(utf16Length(text, 7), 4u);
  EXPECT_EQ(utf16Length(text, 8), 5u);
  EXPECT_EQ(utf16Length(text, 9), 6u);
  // A prefix longer than the text counts the whole text.
  EXPECT_EQ(utf16Length(text, 100), 6u);
}

}  // namespace
}  // namespace tarvolen
