#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "platform/PreferredLanguages.h"
#include "settingsindex/SettingsIndex.h"

namespace tarvolen::app {

struct SettingsQueryOptions {
  std::string query;
  bool json = false;
  bool operator==(const SettingsQueryOptions&) const = default;
};

// The arguments after "settings" when there are any: QUERY [--json], "--" before a query that
// begins with a dash. A message when they do not parse or the query is too short to be searched.
std::variant<SettingsQueryOptions, std::string> parseSettingsQueryOptions(
    const std::vector<std::string>& arguments);

// Builds the index from `sources` and prints the entries the find bar would suggest for the
// query, best first: pane id, text and language, one per line (a JSON object with --json).
// Returns kFoundHits, kNoHits, or kCannotSearch when no settings application is installed.
int runSettingsQuery(const SettingsQueryOptions& options, const SettingsIndex::Sources& sources,
                     PreferredLanguages& languages, std::ostream& out, std::ostream& err);

}  // namespace tarvolen::app
