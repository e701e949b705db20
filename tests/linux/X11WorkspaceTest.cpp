/*
 * Checks LinuxWorkspace against the running system: what /proc says of processes, how URLs and
 * programs are started, which launch a settings pane leads to, and how activation moves the focus.
 * Only the last test needs an X display; the others that create a workspace give it a null
 * connection. Spawned programs run on their own, so the tests wait for a file that appears as
 * their last step. Two tests change the process itself, one its PATH and one its standard output
 * and error, and put them back before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backends/linux/LinuxWorkspace.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::linux_backend {
namespace {

using testing::eventually;
using testing::X11TestWindow;

// Reads to the end of the stream instead of asking for a size, which /proc reports as 0. A file
// that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Known browsers map to fixed identifiers, told apart by folder where the file name is the same,
// as with the two chrome paths. Anything else becomes "linux." and the file name, with characters
// such as a space or semicolon turned into hyphens and dots kept. An empty path stays empty.
TEST(LinuxWorkspace, IdentifiesApplicationsByTheirExecutable) {
  struct Case {
    const char* executable;
    const char* identifier;
  } cases[] = {
      {"/usr/lib/chromium/chromium", "org.chromium.Chromium"},
      {"/opt/google/chrome/chrome", "com.google.Chrome"},
      {"/opt/google/chrome-beta/chrome", "com.google.Chrome.beta"},
      {"/opt/brave.com/brave/brave", "com.brave.Browser"},
      {"/usr/bin/python3.11", "linux.python3.11"},
      {"/opt/odd/my app;1", "linux.my-app-1"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinuxWorkspace::bundleIdentifierForExecutable(c.executable), c.identifier)
        << c.executable;
}

TEST(LinuxWorkspace, DescribesRunningProcessesFromProc) {
  LinuxWorkspace workspace(nullptr);
  const ProcessID own = workspace.ownProcessIdentifier();
  EXPECT_EQ(own, ::getpid());
  auto app = workspace.runningApplication(own);
  ASSERT_TRUE(app);
  char exe[4096] = {};
  // readlink writes no terminator; the zeroed array and the byte held back supply it.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(app->executablePath, exe);
  // The bundle path is the executable's folder: /a/b/prog gives /a/b.
  EXPECT_EQ(app->bundlePath, app->executablePath.substr(0, app->executablePath.rfind('/')));
  // The kernel ends this file with a newline and cuts the name to 15 characters, so a longer
  // program name arrives shortened on both sides.
  std::string comm = readFile("/proc/self/comm");
  EXPECT_EQ(app->localizedName + "\n", comm);

  auto same = workspace.runningApplications(app->bundleIdentifier);
  EXPECT_TRUE(std::any_of(same.begin(), same.end(), [&](auto& a) { return a.pid == own; }));
  EXPECT_FALSE(workspace.runningApplication(0));
  // Larger than any process id the kernel hands out.
  EXPECT_FALSE(workspace.runningApplication(0x7ffffff0));
  EXPECT_TRUE(workspace.fileExists(exe));
  EXPECT_FALSE(workspace.fileExists(std::string(exe) + ".missing"));
}

TEST(LinuxWorkspace, OpensAURLAsOneArgumentOfTheOpenerWithoutAShell) {
  // A writable array, since mkdtemp replaces the X's in place.
  char dir[] = "/tmp/tarvolen-opener.XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string folder = dir;
  const std::string record = folder + "/arguments";
  {
    std::ofstream opener(folder + "/xdg-open");
    // Writes the number of arguments and then each one on its own line. The record gets its final
    // name only when complete, so the wait below cannot read half of it.
    opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record << ".part'\nmv '" << record
           << ".part' '" << record << "'\n";
  }
  ::chmod((folder + "/xdg-open").c_str(), 0755);
  // The old value stays behind our folder in the search path, because the script still needs mv.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (folder + ":" + path).c_str(), 1);

  LinuxWorkspace workspace(nullptr);
  // The space, semicolon and $() would split or run in a shell. The leading 1 in the record shows
  // that a single argument arrived, and the missing file that no touch was run.
  const std::string url = "https://example.org/a b;touch " + folder + "/pwned?$(id)";
  EXPECT_TRUE(workspace.openURL(url));
  EXPECT_TRUE(eventually([&] { return workspace.fileExists(record); }));
  EXPECT_EQ(readFile(record), "1\n" + url + "\n");
  EXPECT_FALSE(workspace.fileExists(folder + "/pwned"));

  // Nothing that the opener could read as an option, and nothing without a scheme.
  for (const char* refused : {"--help", "-v", "example.org/page", ":x", "1http://a", "a\nb:c", ""})
    EXPECT_FALSE(workspace.openURL(refused)) << refused;

  ::setenv("PATH", path.c_str(), 1);
  // The files go first, as rmdir removes only an empty folder.
  std::remove(record.c_str());
  std::remove((folder + "/xdg-open").c_str());
  ::rmdir(dir);
}

TEST(LinuxWorkspace, WhatASpawnedProgramPrintsStaysOutOfOurOutput) {
  char dir[] = "/tmp/tarvolen-spawn.XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string folder = dir;
  const std::string ours = folder + "/ours", done = folder + "/done";
  LinuxWorkspace workspace(nullptr);
  // Text still buffered would otherwise be written into the captured file after the switch and
  // spoil the comparison with an empty one.
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
  int captured = ::open(ours.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(captured, 0);
  ::dup2(captured, STDOUT_FILENO);
  ::dup2(captured, STDERR_FILENO);
  // Creates the marker last, so once it exists both lines have been printed.
  bool spawned = workspace.spawn({"sh", "-c", "echo out; echo warning >&2; : > '" + done + "'"});
  // No expectation belongs before the descriptors are restored: its message would land in the
  // captured file, and an ASSERT would return with the output still redirected.
  bool finished = eventually([&] { return workspace.fileExists(done); });
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  ::close(captured);
  EXPECT_TRUE(spawned);
  ASSERT_TRUE(finished);
  EXPECT_EQ(readFile(ours), "");
  std::remove(ours.c_str());
  std::remove(done.c_str());
  ::rmdir(dir);
}

TEST(LinuxWorkspace, SettingsPanesOpenAsGnomeSettingsPanelsOrXfceDialogs) {
  LinuxWorkspace workspace(nullptr);
  // These panes are arguments of one program, so they share its identifier; an Xfce dialog is a
  // program of its own and has its own.
  const auto gnome = [](std::string pane) {
    return SettingsPaneLaunch{{}, {"gnome-control-center", pane}, "linux.gnome-control-center"};
  };
  struct Case {
    const char* pane;
    std::optional<SettingsPaneLaunch> launch;
  } cases[] = {
      {"display", gnome("display")},
      {"universal-access", gnome("universal-access")},
      {"xfce4-display-settings",
       SettingsPaneLaunch{{}, {"xfce4-display-settings"}, "linux.xfce4-display-settings"}},
      {"xfwm4-settings", SettingsPaneLaunch{{}, {"xfwm4-settings"}, "linux.xfwm4-settings"}},
      // Neither an option of the program nor a program or path of its own.
      {"--help", std::nullopt},
      {"-v", std::nullopt},
      {"/bin/sh", std::nullopt},
      {"../sh", std::nullopt},
      {"display;id", std::nullopt},
      {"a b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace.settingsPaneLaunch(c.pane), c.launch) << c.pane;
  // A program that cannot be found has to be reported by the call itself, and an empty argument
  // list is refused.
  EXPECT_FALSE(workspace.spawn({"tarvolen-no-such-program"}));
  EXPECT_FALSE(workspace.spawn({}));
}

TEST(LinuxWorkspace, ActivationAndTheFrontmostApplicationFollowTheActiveWindow) {
  auto x = X11Connection::open();
  ASSERT_TRUE(x);
  LinuxWorkspace workspace(x);
  X11TestWindow::Options options;
  // Only the process ids tell the two windows apart for the activation. Ours is opened first, so
  // that the other one ends up active and there is something to change.
  options.pid = workspace.ownProcessIdentifier();
  X11TestWindow mine(x, options);
  options.pid = 900301;
  X11TestWindow other(x, options);
  // Asks the server for the real focus, which can differ from the active window the manager
  // publishes. The reply belongs to the caller and is freed here; a failed request counts as no
  // window.
  auto focusWindow = [&] {
    auto* focus = xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr);
    xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(focus);
    return window;
  };
  // Wait until the manager has taken both windows and given the newer one the focus: it lists
  // them before it focuses them, and a focus still to come would undo the activation below.
  std::string seen;
  ASSERT_TRUE(eventually([&] {
    auto clients =
        x->cardinals(x->root(), x->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 1024);
    auto active = x->cardinals(x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    const xcb_window_t focused = focusWindow();
    const bool listed = clients && std::count(clients->begin(), clients->end(), mine.id()) &&
                        std::count(clients->begin(), clients->end(), other.id());
    const bool isActive = active && active->size() == 1 && (*active)[0] == other.id();
    // Rewritten on each poll, so a timeout reports the last state and shows which condition was
    // missing.
    seen = "listed " + std::to_string(listed) + ", active " + std::to_string(isActive) +
           ", focus " + std::to_string(focused) + " (mine " + std::to_string(mine.id()) +
           ", other " + std::to_string(other.id()) + ")";
    return listed && isActive && focused == other.id();
  })) << seen;

  RunningApplication self;
  self.pid = workspace.ownProcessIdentifier();
  ASSERT_TRUE(workspace.activate(self));
  EXPECT_TRUE(eventually([&] { return workspace.isActive(); }));
  auto front = workspace.frontmostApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pid, self.pid);

  // A window the manager does not manage (as our find bar) takes the focus while the manager
  // still names ours: activating ours must ask again for the focus.
  options.pid = 900303;
  options.overrideRedirect = true;
  X11TestWindow unmanaged(x, options);
  // An override-redirect window is mapped without waiting for the manager, so it is already
  // viewable here; the server refuses the focus to a window that is not.
  xcb_set_input_focus(x->get(), XCB_INPUT_FOCUS_PARENT, unmanaged.id(), XCB_CURRENT_TIME);
  xcb_flush(x->get());
  ASSERT_TRUE(eventually([&] { return focusWindow() == unmanaged.id(); }));
  ASSERT_TRUE(workspace.activate(self));
  EXPECT_TRUE(eventually([&] { return focusWindow() == mine.id(); }));

  RunningApplication stranger;
  stranger.pid = 900302;  // owns no window
  EXPECT_FALSE(workspace.activate(stranger));
}

}  // namespace
}  // namespace tarvolen::linux_backend
