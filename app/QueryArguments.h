#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvolen::app {

// A switch of a searching command: its name and what it sets.
struct QueryFlag {
  const char* name;
  bool* target;
  bool value;
};

// One query and switches in any order, "--" before a query that begins with a dash. Sets `query`;
// a message when the arguments do not parse.
std::optional<std::string> parseQueryArguments(const std::vector<std::string>& arguments,
                                               const std::vector<QueryFlag>& flags,
                                               std::string& query);

}  // namespace tarvolen::app
