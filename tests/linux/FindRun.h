#pragma once

#include <string>
#include <vector>

#include "geometry/Geometry.h"

namespace tarvolen::testing {

// One hit as `tarvolen find --json` prints it.
struct Hit {
  std::string source;
  bool precise = false;
  bool offscreen = false;
  Rect rect;
  std::string text;
};

struct FindResult {
  int status = -1;
  std::vector<Hit> hits;
  std::string output;  // stdout, and stderr too with `withErrors`
};

// Runs `tarvolen find QUERY --json FLAGS…` and reads its hits; lines that are no JSON object are
// only kept in `output`.
FindResult find(const std::string& query, std::vector<std::string> flags = {},
                bool withErrors = false);

void expectNear(const Rect& got, const Rect& truth, double tolerance = 2);

// Raises a window by its whole title and waits until the manager has done it.
void raiseWindow(const std::string& title);

}  // namespace tarvolen::testing
