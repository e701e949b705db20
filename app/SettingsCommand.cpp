/*
 * Searches the settings index from the command line: the arguments become options, then a table is
 * built from the installed sources, ranked and printed best-ranked first as text or JSON lines.
 * Parsing returns either the options or an error message, so the run only sees a query that passed
 * the length check.
 */
#include "app/SettingsCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "app/FindCommand.h"
#include "app/QueryArguments.h"
#include "search/FindController.h"
#include "text/Folding.h"

namespace tarvolen::app {

std::variant<SettingsQueryOptions, std::string> parseSettingsQueryOptions(
    const std::vector<std::string>& arguments) {
  SettingsQueryOptions options;
  if (auto error = parseQueryArguments(arguments, {{"--json", &options.json, true}}, options.query))
    return *error;
  // Measured after folding, since the folded query is what rank receives.
  if (foldQuery(options.query).size() < SettingsItemTable::minimumQueryLength)
    return "the query is too short: the settings index needs at least " +
           std::to_string(SettingsItemTable::minimumQueryLength) + " characters";
  return options;
}

int runSettingsQuery(const SettingsQueryOptions& options, const SettingsIndex::Sources& sources,
                     PreferredLanguages& languages, std::ostream& out, std::ostream& err) {
  if (sources.empty()) {
    err << "tarvolen: no settings application is installed (GNOME Settings, XFCE settings)\n";
    return kCannotSearch;
  }
  SettingsItemTable table(SettingsIndex::buildItems(sources, languages.preferredLanguages()));
  // The results are positions in table.items(), so they hold only for this table.
  auto ranked = table.rank(foldQuery(options.query), FindController::suggestionLimit);
  for (auto i : ranked) {
    const auto& item = table.items()[i];
    if (options.json) {
      nlohmann::json line = {{"pane", item.entry.paneID},  {"paneName", item.entry.paneName},
                             {"text", item.entry.text},    {"language", item.origin.language},
                             {"table", item.origin.table}, {"key", item.origin.key}};
      // Invalid UTF-8 is replaced, because the default handler would throw and end the output
      // midway.
      out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
      out << item.entry.paneID << "  " << item.entry.text << "  "
          << (item.origin.language.empty() ? "-" : item.origin.language) << "\n";
    }
  }
  // An empty ranking prints nothing; only the status tells.
  return ranked.empty() ? kNoHits : kFoundHits;
}

}  // namespace tarvolen::app
