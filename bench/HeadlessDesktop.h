#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarvolen {

// Runs this program again inside a private headless desktop (tests/linux/desktop.sh) unless it
// already runs in one; returns only inside it.
inline void enterHeadlessDesktop(int argc, char** argv, const char* desktopScript) {
  if (std::getenv("TARVOLEN_BENCH_DESKTOP")) return;
  setenv("TARVOLEN_BENCH_DESKTOP", "1", 1);
  std::vector<char*> args{const_cast<char*>(desktopScript), argv[0]};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(args[0], args.data());
  std::perror("cannot start the headless desktop");
  std::exit(1);
}

}  // namespace tarvolen
