#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace tarvolen::app {

struct FindOptions {
  std::string query;
  bool json = false;
  bool useRecognition = true;
  bool useAccessibility = true;
  bool reportsTiming = false;  // the wall time of the first scan and its pass, on stderr
  bool operator==(const FindOptions&) const = default;
};

// The arguments after "find": QUERY [--json] [--no-ocr] [--no-accessibility] [--timing], options in
// any order, "--" before a query that begins with a dash. A message when they do not parse, when
// the query is too short to be searched, or when both sources are left out.
std::variant<FindOptions, std::string> parseFindOptions(const std::vector<std::string>& arguments);

// Exit statuses of `tarvolen find`.
inline constexpr int kFoundHits = 0;
inline constexpr int kNoHits = 1;
inline constexpr int kCannotSearch = 2;

// One search session without windows: waits for the first complete scan and the search pass after
// it, prints the hits in reading order and returns one of the statuses above.
int runFind(const FindOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tarvolen::app
