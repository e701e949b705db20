#include <gtest/gtest.h>

#include "app/FindCommand.h"

namespace tarvolen::app {
namespace {

TEST(FindOptions, ParsesQueryAndSwitchesInAnyOrder) {
  struct Case {
    std::vector<std::string> arguments;
    FindOptions expected;
  } cases[] = {
      {{"İstanbul"}, {"İstanbul", false, true, true, false}},
      {{"--json", "Çay Saati", "--no-ocr"}, {"Çay Saati", true, false, true, false}},
      {{"--no-accessibility", "x", "--timing"}, {"x", false, true, false, true}},
      {{"--", "--json"}, {"--json", false, true, true, false}},
      {{"-"}, {"-", false, true, true, false}},
  };
  for (const auto& c : cases) {
    auto parsed = parseFindOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<FindOptions>(parsed)) << c.arguments[0];
    EXPECT_EQ(std::get<FindOptions>(parsed), c.expected) << c.arguments[0];
  }
}

TEST(FindOptions, RejectsMissingOrExtraQueriesAndUnknownOptions) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--json"}, {"a", "b"}, {"--jsn", "a"}, {"a", "--", "b"}}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parseFindOptions(arguments)))
        << arguments.size();
  }
}

}  // namespace
}  // namespace tarvolen::app
