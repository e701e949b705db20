/*
 * Walks the arguments once, setting switches through their target pointers and keeping the single
 * query. Parsing stops at the first error, so switches and the query seen before it stay written.
 */
#include "app/QueryArguments.h"

namespace tarvolen::app {

std::optional<std::string> parseQueryArguments(const std::vector<std::string>& arguments,
                                               const std::vector<QueryFlag>& flags,
                                               std::string& query) {
  bool haveQuery = false;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is taken as a query. After "--" this test is skipped, so "-- --json" searches for
    // "--json".
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      const QueryFlag* flag = nullptr;
      for (const auto& f : flags)
        if (argument == f.name) flag = &f;
      if (!flag) return "unknown option " + argument;
      *flag->target = flag->value;
    } else if (haveQuery) {
      return std::string("more than one query; quote a query with spaces");
    } else {
      query = argument;
      haveQuery = true;
    }
  }
  if (!haveQuery) return std::string("no query given");
  return std::nullopt;
}

}  // namespace tarvolen::app
