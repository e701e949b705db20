/*
 * Checks the two halves of a settings search: turning arguments into options or an error message,
 * and running a query over an in-memory source. The runs write to string streams, so status,
 * output and error text can be compared without starting a process. Expected output is literal
 * down to the newline, so a change of format fails here.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/FindCommand.h"
#include "app/SettingsCommand.h"
#include "backends/fake/FakePreferredLanguages.h"

namespace tarvolen::app {
namespace {

TEST(SettingsQueryOptions, QueryAndJsonOrAMessage) {
  using Result = std::variant<SettingsQueryOptions, std::string>;
  struct Case {
    std::vector<std::string> arguments;
    Result expected;
  };
  // A lone "--" ends the options, so the "--json" after it becomes the query and the flag stays
  // false.
  const Case cases[] = {
      {{"gece"}, SettingsQueryOptions{"gece", false}},
      {{"--json", "night light"}, SettingsQueryOptions{"night light", true}},
      {{"--", "--json"}, SettingsQueryOptions{"--json", false}},
      {{"ab"},
       std::string("the query is too short: the settings index needs at least 3 characters")},
      {{"--xml", "gece"}, std::string("unknown option --xml")},
      {{"a b c", "d e f"}, std::string("more than one query; quote a query with spaces")},
      {{"--json"}, std::string("no query given")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseSettingsQueryOptions(c.arguments), c.expected)
        << testing::PrintToString(c.arguments);
}

// Two panes of fixed texts, the second in Turkish.
class TwoPanes final : public SettingsSource {
 public:
  void enumerate(const std::vector<std::string>&, SettingsStringSink& sink) override {
    sink.beginPane("display", "Displays");
    sink.offer("Night Light", "display", "Displays", std::nullopt,
               {"page.ui", "Night Light", "en"});
    sink.endPane("display", "Displays", {"display.desktop", "Name", "en"});
    sink.beginPane("power", "Güç");
    // The quotes in the text are there for the JSON case, which must print them escaped.
    sink.offer("Gece \"modu\"", "power", "Güç", std::nullopt, {"power.ui", "Night mode", "tr"});
    sink.endPane("power", "Güç", {"power.desktop", "Name", "tr"});
  }
};

TEST(SettingsQuery, PrintsTheSuggestionsInOrderWithTheirStatus) {
  fake::FakePreferredLanguages languages({"tr"});
  SettingsIndex::Sources sources{std::make_shared<TwoPanes>()};
  struct Case {
    SettingsQueryOptions options;
    int status;
    std::string out;
  };
  // "night" must find the English text alone: the second pane's key, "Night mode", holds the word
  // too, but a key is not a match.
  const Case cases[] = {
      {{"night", false}, kFoundHits, "display  Night Light  en\n"},
      {{"gece", true},
       kFoundHits,
       "{\"key\":\"Night mode\",\"language\":\"tr\",\"pane\":\"power\",\"paneName\":\"Güç\","
       "\"table\":\"power.ui\",\"text\":\"Gece \\\"modu\\\"\"}\n"},
      {{"nothing here", false}, kNoHits, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runSettingsQuery(c.options, sources, languages, out, err), c.status)
        << c.options.query;
    EXPECT_EQ(out.str(), c.out) << c.options.query;
    EXPECT_EQ(err.str(), "") << c.options.query;
  }
  // An empty source list is a failure with a message, told apart from a search that finds nothing
  // and stays silent.
  std::ostringstream out, err;
  EXPECT_EQ(runSettingsQuery({"night", false}, {}, languages, out, err), kCannotSearch);
  EXPECT_NE(err.str().find("no settings application"), std::string::npos);
}

}  // namespace
}  // namespace tarvolen::app
