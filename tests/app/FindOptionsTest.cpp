/*
 * Checks parseFindOptions with tables of argument lists. The parser returns a variant, either a
 * FindOptions or an error string, so each test first looks at which alternative is held and then
 * at its content.
 */
#include <gtest/gtest.h>

#include "app/FindCommand.h"

namespace tarvolen::app {
namespace {

// The expected values list the query, JSON output, recognition, accessibility and timing in that
// order, so both searches are on unless switched off. After "--" the next argument is the query
// even if it starts with a dash, and the spaces of " ab " are kept.
TEST(FindOptions, ParsesQueryAndSwitchesInAnyOrder) {
  struct Case {
    std::vector<std::string> arguments;
    FindOptions expected;
  } cases[] = {
      {{"İstanbul"}, {"İstanbul", false, true, true, false}},
      {{"--json", "Çay Saati", "--no-ocr"}, {"Çay Saati", true, false, true, false}},
      {{"--no-accessibility", "xy", "--timing"}, {"xy", false, true, false, true}},
      {{"--", "--json"}, {"--json", false, true, true, false}},
      {{"--", "-x"}, {"-x", false, true, true, false}},
      {{" ab "}, {" ab ", false, true, true, false}},
  };
  for (const auto& c : cases) {
    auto parsed = parseFindOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<FindOptions>(parsed)) << c.arguments[0];
    EXPECT_EQ(std::get<FindOptions>(parsed), c.expected) << c.arguments[0];
  }
}

// An argument before "--" and one after it still count as two queries.
TEST(FindOptions, RejectsMissingOrExtraQueriesAndUnknownOptions) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--json"}, {"a", "b"}, {"--jsn", "a"}, {"a", "--", "b"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parseFindOptions(arguments)))
        << arguments.size();
  }
}

// Length is judged without surrounding white space, so " \t x \n" counts as one character. A lone
// "-" is taken as a query, not as an unknown option.
TEST(FindOptions, RejectsWhatCannotBeSearchedWithItsReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"x"}, "too short"},
      {{"-"}, "too short"},
      {{" \t x \n"}, "too short"},
      {{"   "}, "too short"},
      {{"\u00a0\u2003"}, "too short"},  // no-break and em spaces
      {{"ab", "--no-ocr", "--no-accessibility"}, "nothing to search"},
  };
  for (const auto& c : cases) {
    auto parsed = parseFindOptions(c.arguments);
    auto* message = std::get_if<std::string>(&parsed);
    ASSERT_NE(message, nullptr) << c.arguments[0];
    EXPECT_NE(message->find(c.reason), std::string::npos) << *message;
  }
}

}  // namespace
}  // namespace tarvolen::app
