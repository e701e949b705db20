#pragma once

#include <iosfwd>

namespace tarvolen::app {

// `tarvolen` without a command: the resident application on the current X11 display. Returns the
// exit status: 0 when it ran (or another instance already runs here), 2 when it cannot start.
int runApplication(int argc, char** argv, std::ostream& err);

}  // namespace tarvolen::app
