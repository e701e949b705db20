#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/FindCommand.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvolen find QUERY [--json] [--no-ocr] [--no-accessibility] [--timing]\n"
    "\n"
    "  find QUERY          search every visible window for QUERY once and print the hits in\n"
    "                      reading order: index, source, precise or approximate, on- or "
    "off-screen,\n"
    "                      rectangle, process id, application and the text around the hit\n"
    "  --json              one JSON object per hit and line instead\n"
    "  --no-ocr            leave out text recognition of the screen\n"
    "  --no-accessibility  leave out the applications' accessibility text\n"
    "  --timing            print how long the scan and its search pass took, on stderr\n"
    "\n"
    "Exit status: 0 with hits, 1 without, 2 when the desktop cannot be searched.\n"
    "The windowed application (find bar and highlights) is not built yet.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.empty() || arguments[0] != "find") {
    std::cerr << kUsage;
    return tarvolen::app::kCannotSearch;
  }
  auto parsed = tarvolen::app::parseFindOptions({arguments.begin() + 1, arguments.end()});
  if (auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "tarvolen: " << *message << "\n" << kUsage;
    return tarvolen::app::kCannotSearch;
  }
  return tarvolen::app::runFind(std::get<tarvolen::app::FindOptions>(parsed), std::cout, std::cerr);
}
