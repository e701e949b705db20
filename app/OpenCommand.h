#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace tarvolen::app {

// `tarvolen open [QUERY]`: asks the instance running on this display to open the find bar, with the
// query typed in when given. 0 when it was asked, 2 with a message when none runs or it did not
// answer.
int runOpen(int argc, char** argv, const std::optional<std::string>& query, std::ostream& err);
// `tarvolen settings`: asks it to show its settings window; the same statuses.
int runShowSettings(int argc, char** argv, std::ostream& err);

}  // namespace tarvolen::app
