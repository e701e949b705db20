/*
 * Takes the first command-line argument as the command and hands over to the matching function:
 * the long-running application, the request to the running instance, the one-off settings query or
 * the one-off find. The arguments of settings and find go through a parser that returns either
 * options or a message, and only parsed options reach the function that runs the command. Usage
 * errors go to stderr with the usage text and end with kCannotSearch, the status also used when
 * nothing can be searched. A command that runs supplies the exit status itself.
 */
#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/ApplicationCommand.h"
#include "app/FindCommand.h"
#include "app/OpenCommand.h"
#include "app/SettingsCommand.h"
#include "backends/linux/EnvironmentLanguages.h"
#include "backends/linux/LinuxSettingsSources.h"

namespace {

// Goes to stdout for help and to stderr after a usage error. The exit statuses are written out by
// hand, so a change to the constants behind them must be repeated here.
constexpr const char* kUsage =
    "usage: tarvolen\n"
    "       tarvolen open [QUERY]\n"
    "       tarvolen find QUERY [--json] [--no-ocr] [--no-accessibility] [--timing]\n"
    "       tarvolen settings QUERY [--json]\n"
    "\n"
    "  (no command)        run Tarvolen on this X11 display: Control-Option-F (Control-Alt-F)\n"
    "                      opens the find bar; one instance per display\n"
    "  open [QUERY]        open the find bar of the running instance, with QUERY typed in\n"
    "                      (bind this to a key in desktops that keep global shortcuts to\n"
    "                      themselves)\n"
    "  find QUERY          search every visible window for QUERY once and print the hits in\n"
    "                      reading order: index, source, precise or approximate, on- or "
    "off-screen,\n"
    "                      rectangle, process id, application and the text around the hit\n"
    "  --json              one JSON object per hit and line instead\n"
    "  --no-ocr            leave out text recognition of the screen\n"
    "  --no-accessibility  leave out the applications' accessibility text\n"
    "  --timing            print how long the scan and its search pass took, on stderr\n"
    "  settings QUERY      print the system settings the find bar would suggest for QUERY,\n"
    "                      best first: pane, text and language (JSON lines with --json)\n"
    "\n"
    "Exit status of find: 0 with hits, 1 without, 2 when the desktop cannot be searched;\n"
    "of settings QUERY: 0 with entries, 1 without, 2 when nothing can be searched.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Help is recognised only as the first argument: "open --help" takes "--help" as the query.
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.empty()) return tarvolen::app::runApplication(argc, argv, std::cerr);
  if (arguments[0] == "open") {
    // The count includes the word "open", so two unquoted query words make three entries and are
    // refused.
    if (arguments.size() > 2) {
      std::cerr << "tarvolen: more than one query; quote a query with spaces\n" << kUsage;
      return tarvolen::app::kCannotSearch;
    }
    std::optional<std::string> query;
    // Without an argument the query stays nullopt, which differs from the empty string that open
    // "" passes on.
    if (arguments.size() == 2) query = arguments[1];
    // Qt sees only the program name: the query is not one of its options.
    int qtArgc = 1;
    return tarvolen::app::runOpen(qtArgc, argv, query, std::cerr);
  }
  if (arguments[0] == "settings" && arguments.size() > 1) {
    auto parsed =
        tarvolen::app::parseSettingsQueryOptions({arguments.begin() + 1, arguments.end()});
    if (auto* message = std::get_if<std::string>(&parsed)) {
      std::cerr << "tarvolen: " << *message << "\n" << kUsage;
      return tarvolen::app::kCannotSearch;
    }
    // Translations follow the environment's message locale.
    std::setlocale(LC_ALL, "");
    // Comes after setlocale because a process starts in the "C" locale and takes up the
    // environment's only through that call.
    tarvolen::linux_backend::EnvironmentLanguages languages;
    return tarvolen::app::runSettingsQuery(std::get<tarvolen::app::SettingsQueryOptions>(parsed),
                                           tarvolen::linux_backend::installedSettingsSources(),
                                           languages, std::cout, std::cerr);
  }
  if (arguments[0] != "find") {
    std::cerr << "tarvolen: unknown command " << arguments[0] << "\n" << kUsage;
    return tarvolen::app::kCannotSearch;
  }
  auto parsed = tarvolen::app::parseFindOptions({arguments.begin() + 1, arguments.end()});
  if (auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "tarvolen: " << *message << "\n" << kUsage;
    return tarvolen::app::kCannotSearch;
  }
  return tarvolen::app::runFind(std::get<tarvolen::app::FindOptions>(parsed), std::cout, std::cerr);
}
