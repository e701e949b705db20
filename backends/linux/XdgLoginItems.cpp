/*
 * Keeps one desktop entry file as the record of whether the program starts at login.
 * registerMainApp writes it whole, status reads it back and looks for the keys that switch it off,
 * and unregisterMainApp deletes it. The answer is not cached, so a change the desktop makes to the
 * file is seen at the next status call.
 */
#include "backends/linux/XdgLoginItems.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "backends/linux/AtomicFile.h"

namespace tarvolen::linux_backend {

namespace {

// Dropping the carriage return too lets lines of a CRLF file compare equal to the plain keys.
std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The entry's keys of its main group that switch it off.
bool switchedOff(const std::string& contents) {
  std::istringstream lines(contents);
  std::string line;
  bool inMainGroup = false;
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header ends the main group, so the same keys under an action's group do
      // not count.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

}  // namespace

std::filesystem::path XdgLoginItems::defaultEntry() {
  return configHome() / "autostart" / "tarvolen.desktop";
}

std::filesystem::path XdgLoginItems::ownExecutable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty path marks the failure, and registerMainApp refuses to write an entry for it.
  return ec ? std::filesystem::path() : path;
}

XdgLoginItems::XdgLoginItems(std::filesystem::path entry, std::filesystem::path executable,
                             std::function<void(const std::filesystem::path&)> openFolder)
    : entry_(std::move(entry)),
      executable_(std::move(executable)),
      openFolder_(std::move(openFolder)) {}

std::string XdgLoginItems::execValue(const std::string& executable) {
  // A reserved character needs double quotes, inside which `"`, `` ` ``, `$` and `\` take a
  // backslash; the entry's string escaping then doubles every backslash. `%` starts a field code
  // unless doubled.
  const bool plain = executable.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos;
  std::string out;
  if (!plain) out += '"';
  for (char c : executable) {
    // Adds two backslashes, so /a$b becomes "/a\\$b" with its quotes. A backslash itself comes out
    // as four, two from here and two from below. A percent sign alone needs no quotes: /opt/100%
    // becomes /opt/100%%.
    if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += "\\\\";
    if (c == '%') out += '%';
    out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  if (!plain) out += '"';
  return out;
}

LoginItemStatus XdgLoginItems::status() {
  bool missing = false;
  auto contents = readWholeFile(entry_, &missing);
  // An entry that cannot be read counts the same as a missing one.
  if (!contents) return LoginItemStatus::notRegistered;
  return switchedOff(*contents) ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
}

std::optional<LoginItemError> XdgLoginItems::registerMainApp() {
  if (executable_.empty() || !executable_.is_absolute())
    return LoginItemError{"Tarvolen'ın kendi yolu bulunamadı"};
  // The whole file is replaced, so registering again also clears a Hidden=true left by the
  // desktop.
  std::string contents =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tarvolen\n"
      "Comment=Ekrandaki yazıları bulur\n"
      "Exec=" +
      execValue(executable_.string()) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  if (auto error = writeFileAtomically(entry_, contents)) return LoginItemError{*error};
  return std::nullopt;
}

std::optional<LoginItemError> XdgLoginItems::unregisterMainApp() {
  std::error_code ec;
  // Removing a file that is not there sets no error, so unregistering twice succeeds.
  std::filesystem::remove(entry_, ec);
  if (ec) return LoginItemError{entry_.string() + ": " + ec.message()};
  return std::nullopt;
}

void XdgLoginItems::openSystemSettingsLoginItems() {
  if (openFolder_) openFolder_(entry_.parent_path());
}

}  // namespace tarvolen::linux_backend
