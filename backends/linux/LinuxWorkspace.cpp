#include "backends/linux/LinuxWorkspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unordered_map>

extern char** environ;

namespace tarvolen::linux_backend {

namespace {

std::string readLink(const std::string& path) {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0) return {};
  buffer.resize(n);
  // The kernel marks an executable replaced on disk after the start.
  const std::string deleted = " (deleted)";
  if (buffer.size() > deleted.size() &&
      buffer.compare(buffer.size() - deleted.size(), deleted.size(), deleted) == 0)
    buffer.resize(buffer.size() - deleted.size());
  return buffer;
}

std::string fileName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(std::shared_ptr<X11Connection> connection, std::string procRoot)
    : x_(std::move(connection)), procRoot_(std::move(procRoot)) {}

std::string LinuxWorkspace::bundleIdentifierForExecutable(const std::string& executablePath) {
  // Keyed by the executable's file name as the distributions install it.
  static const std::unordered_map<std::string, std::string> known = {
      {"chromium", "org.chromium.Chromium"},
      {"chromium-browser", "org.chromium.Chromium"},
      {"chrome", "com.google.Chrome"},
      {"google-chrome", "com.google.Chrome"},
      {"google-chrome-stable", "com.google.Chrome"},
      {"google-chrome-beta", "com.google.Chrome.beta"},
      {"google-chrome-unstable", "com.google.Chrome.canary"},
      {"brave", "com.brave.Browser"},
      {"brave-browser", "com.brave.Browser"},
      {"msedge", "com.microsoft.edgemac"},
      {"microsoft-edge", "com.microsoft.edgemac"},
      {"vivaldi-bin", "com.vivaldi.Vivaldi"},
      {"vivaldi", "com.vivaldi.Vivaldi"},
      {"opera", "com.operasoftware.Opera"},
  };
  std::string name = fileName(executablePath);
  if (name.empty()) return {};
  auto found = known.find(name);
  if (found != known.end()) {
    // Chrome installs its channels as the same file name in different folders.
    if (name == "chrome") {
      const std::string dir = directoryOf(executablePath);
      if (dir.ends_with("chrome-beta")) return "com.google.Chrome.beta";
      if (dir.ends_with("chrome-unstable")) return "com.google.Chrome.canary";
    }
    return found->second;
  }
  std::string id = "linux.";
  for (unsigned char ch : name) id += (std::isalnum(ch) || ch == '.' || ch == '-') ? ch : '-';
  return id;
}

std::optional<RunningApplication> LinuxWorkspace::runningApplication(ProcessID pid) {
  if (pid <= 0) return std::nullopt;
  const std::string dir = procRoot_ + "/" + std::to_string(pid);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  RunningApplication app;
  app.pid = pid;
  // Unreadable for processes of other users: they keep a name and nothing else.
  app.executablePath = readLink(dir + "/exe");
  if (!app.executablePath.empty()) {
    app.bundlePath = directoryOf(app.executablePath);
    app.bundleIdentifier = bundleIdentifierForExecutable(app.executablePath);
  }
  std::ifstream comm(dir + "/comm");
  std::getline(comm, app.localizedName);
  return app;
}

std::vector<RunningApplication> LinuxWorkspace::runningApplications(
    const std::string& bundleIdentifier) {
  std::vector<RunningApplication> apps;
  if (bundleIdentifier.empty()) return apps;
  DIR* dir = ::opendir(procRoot_.c_str());
  if (!dir) return apps;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    auto app = runningApplication(static_cast<ProcessID>(std::strtol(name.c_str(), nullptr, 10)));
    if (app && app->bundleIdentifier == bundleIdentifier) apps.push_back(*app);
  }
  ::closedir(dir);
  std::sort(apps.begin(), apps.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
  return apps;
}

ProcessID LinuxWorkspace::ownProcessIdentifier() { return static_cast<ProcessID>(::getpid()); }

std::optional<ProcessID> LinuxWorkspace::windowPid(xcb_window_t window) {
  const xcb_atom_t pidAtom = x_->atom("_NET_WM_PID");
  // The focus may be a child of the window that carries the process id.
  for (int depth = 0; depth < 16 && window > XCB_INPUT_FOCUS_POINTER_ROOT && window != x_->root();
       ++depth) {
    if (auto pid = x_->cardinals(window, pidAtom, XCB_ATOM_CARDINAL, 1); pid && !pid->empty())
      return static_cast<ProcessID>((*pid)[0]);
    auto* tree = xcb_query_tree_reply(x_->get(), xcb_query_tree(x_->get(), window), nullptr);
    if (!tree) break;
    window = tree->parent;
    std::free(tree);
  }
  return std::nullopt;
}

std::optional<ProcessID> LinuxWorkspace::focusPid() {
  if (!x_) return std::nullopt;
  xcb_window_t focus = XCB_WINDOW_NONE;
  if (auto* reply = xcb_get_input_focus_reply(x_->get(), xcb_get_input_focus(x_->get()), nullptr)) {
    focus = reply->focus;
    std::free(reply);
  }
  return windowPid(focus);
}

std::optional<ProcessID> LinuxWorkspace::activeWindowPid() {
  if (!x_) return std::nullopt;
  if (auto active = x_->cardinals(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
      active && !active->empty() && (*active)[0] != XCB_WINDOW_NONE)
    return windowPid((*active)[0]);
  // Without a window manager the focus names the window.
  return focusPid();
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() {
  // Our find bar is not managed: it holds the focus while _NET_ACTIVE_WINDOW still names the
  // application before it.
  auto pid = focusPid() == ownProcessIdentifier() ? ownProcessIdentifier() : activeWindowPid();
  if (!pid) return std::nullopt;
  return runningApplication(*pid);
}

bool LinuxWorkspace::isActive() {
  return focusPid() == ownProcessIdentifier() || activeWindowPid() == ownProcessIdentifier();
}

bool LinuxWorkspace::activatePid(ProcessID pid) {
  if (!x_) return false;
  // Already active with the focus: asking again could only move the focus to another of its
  // windows. The manager may still name it while the focus has gone elsewhere (our find bar, or a
  // window it has not yet announced): then it is not in front.
  if (activeWindowPid() == pid && focusPid() == pid) return true;
  const xcb_atom_t pidAtom = x_->atom("_NET_WM_PID");
  auto clients =
      x_->cardinals(x_->root(), x_->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
  if (!clients) return false;
  // The topmost window of the process is the one it last used.
  for (auto it = clients->rbegin(); it != clients->rend(); ++it) {
    auto owner = x_->cardinals(*it, pidAtom, XCB_ATOM_CARDINAL, 1);
    if (!owner || owner->empty() || static_cast<ProcessID>((*owner)[0]) != pid) continue;
    // Source 2: a request on the user's behalf, which managers do not refuse as focus stealing.
    x_->sendRootMessage(*it, x_->atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    return true;
  }
  return false;
}

bool LinuxWorkspace::activate(const RunningApplication& app) { return activatePid(app.pid); }

void LinuxWorkspace::activateIgnoringOtherApps() { activatePid(ownProcessIdentifier()); }

bool LinuxWorkspace::isOpenableURL(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char ch = url[i];
    if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return false;
  }
  return std::none_of(url.begin(), url.end(), [](unsigned char ch) { return ch < 0x20; });
}

bool LinuxWorkspace::openURL(const std::string& url) {
  if (!isOpenableURL(url)) return false;
  // The URL is one argument of the opener; no shell ever sees it.
  return spawn({"xdg-open", url});
}

bool LinuxWorkspace::spawn(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) return false;
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // What the program prints (GTK's warnings, a settings panel's complaints) is not ours to show.
  posix_spawn_file_actions_t streams;
  ::posix_spawn_file_actions_init(&streams);
  ::posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&streams, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  int failed = ::posix_spawnp(&child, argv[0], &streams, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&streams);
  if (failed != 0) return false;
  // Reap the child without making the caller wait for it.
  std::thread([child] {
    int status = 0;
    ::waitpid(child, &status, 0);
  }).detach();
  return true;
}

std::optional<SettingsPaneLaunch> LinuxWorkspace::settingsPaneLaunch(const std::string& paneID) {
  // Pane ids come from files: a program name or an option must never be made of one.
  auto plain = [](unsigned char ch) { return std::isalnum(ch) || ch == '-' || ch == '_'; };
  if (paneID.empty() || !std::isalnum(static_cast<unsigned char>(paneID[0])) ||
      !std::all_of(paneID.begin(), paneID.end(), plain))
    return std::nullopt;
  // XFCE shows every settings dialog as a program of its own (xfce4-*, xfwm4-*, xfdesktop-*),
  // named by its pane id; no GNOME Settings panel begins so.
  if (paneID.starts_with(kXfceProgramPrefix))
    return SettingsPaneLaunch{{}, {paneID}, bundleIdentifierForExecutable(paneID)};
  return SettingsPaneLaunch{
      {}, {kGnomeSettingsProgram, paneID}, bundleIdentifierForExecutable(kGnomeSettingsProgram)};
}

bool LinuxWorkspace::fileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace tarvolen::linux_backend
