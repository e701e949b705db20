// End to end: `tarvolen find` on the headless desktop, against the GTK fixture and Chromium.
#ifdef TARVOLEN_FIND

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/AtspiAccessibility.h"
#include "tests/linux/FindRun.h"
#include "tests/linux/TestApp.h"

namespace tarvolen::testing {
namespace {

using namespace std::chrono_literals;

class FindCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new GtkApp();
    ASSERT_TRUE(app_->waitUntilReady());
    // The first scan after the application appeared on the bus.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && find("Çay", {"--no-ocr"}).status != 0)
      usleep(200 * 1000);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static GtkApp* app_;
};

GtkApp* FindCommandTest::app_ = nullptr;

TEST_F(FindCommandTest, BoxesAccessibleTextPrecisely) {
  for (const std::string word : {"Çay", "İstanbul'da", "Gülümse", "Fesleğen"}) {
    SCOPED_TRACE(word);
    FindResult r = find(word, {"--no-ocr"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.hits.size(), 1u) << r.output;
    EXPECT_EQ(r.hits[0].source, "accessibility");
    EXPECT_TRUE(r.hits[0].precise);
    EXPECT_FALSE(r.hits[0].offscreen);
    expectNear(r.hits[0].rect, app_->word(word));
  }
}

TEST_F(FindCommandTest, BoxesListLinesThatShow) {
  // Lines of the list that show are on screen, within the list.
  FindResult shown = find("Liste 2 ", {"--no-ocr"});
  ASSERT_EQ(shown.status, 0) << shown.output;
  ASSERT_FALSE(shown.hits.empty());
  EXPECT_FALSE(shown.hits[0].offscreen);
  EXPECT_TRUE(app_->widget("list").contains(shown.hits[0].rect.center()));
}

TEST_F(FindCommandTest, DropsTextUnderAnotherWindow) {
  // "Kuzgun" lies under the second window: neither source may report it.
  FindResult covered = find("Kuzgun");
  EXPECT_EQ(covered.status, 1) << covered.output;
  EXPECT_TRUE(covered.hits.empty());
  // The covering window's own text is found.
  FindResult over = find("Üstteki pencere metni", {"--no-ocr"});
  EXPECT_EQ(over.status, 0) << over.output;
}

TEST_F(FindCommandTest, FindsTextInPixelsByRecognitionOnly) {
  FindResult both = find("MARMALADE");
  ASSERT_EQ(both.status, 0) << both.output;
  ASSERT_EQ(both.hits.size(), 1u) << both.output;
  EXPECT_EQ(both.hits[0].source, "ocr");
  EXPECT_TRUE(app_->widget("image").insetBy(-4, -4).contains(both.hits[0].rect));
  EXPECT_EQ(find("MARMALADE", {"--no-ocr"}).status, 1);
}

// A Unix socket that accepts connections and never says a word, as a hung bus does.
class SilentSocket {
 public:
  SilentSocket() : path_("/tmp/tarvolen-silent-" + std::to_string(getpid()) + ".sock") {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 64))
      ADD_FAILURE() << "cannot listen on " << path_;
  }
  ~SilentSocket() {
    close(fd_);
    unlink(path_.c_str());
  }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Processes whose environment holds `marker`: whatever a command started, even after it ended.
std::vector<pid_t> processesMarkedWith(const std::string& marker) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    if (all.find(marker) != std::string::npos) found.push_back(pid);
  }
  return found;
}

// `tarvolen find` with its environment changed by `env` arguments, stderr into the output.
FindResult findWithEnvironment(const std::string& query, std::vector<std::string> env,
                               std::vector<std::string> flags = {}) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh", "/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.insert(argv.end(), {TARVOLEN_FIND, "find", query, "--json"});
  argv.insert(argv.end(), flags.begin(), flags.end());
  ChildProcess find(argv);
  auto [output, status] = find.finish(60s);
  FindResult result{status, {}, output};
  for (std::size_t at = output.find("\"source\":\"ocr\""); at != std::string::npos;
       at = output.find("\"source\":\"ocr\"", at + 1))
    result.hits.push_back({"ocr", false, false, Rect(), ""});
  return result;
}

TEST_F(FindCommandTest, GoesOnWithRecognitionWhenNoBusAnswers) {
  SilentSocket silent;
  // A private bus daemon, stopped: it takes connections and never answers them.
  ChildProcess daemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"});
  auto stoppedAddress = daemon.readLine(10s);
  ASSERT_TRUE(stoppedAddress);
  daemon.signal(SIGSTOP);
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const std::string marker = "TARVOLEN_TEST_MARK=" + std::to_string(getpid());
  for (const Case& c : std::vector<Case>{
           {"silent session bus", {"DBUS_SESSION_BUS_ADDRESS=" + silent.address()}},
           {"silent accessibility bus", {"AT_SPI_BUS_ADDRESS=" + silent.address()}},
           {"stopped accessibility bus", {"AT_SPI_BUS_ADDRESS=" + *stoppedAddress}},
           {"no session bus address", {"-u", "DBUS_SESSION_BUS_ADDRESS", marker}},
       }) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    FindResult r = findWithEnvironment("MARMALADE", c.env);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.hits.size(), 1u) << r.output;
    EXPECT_NE(r.output.find("accessibility is unavailable"), std::string::npos) << r.output;
  }
  // No bus was launched for the command, and none outlives it.
  usleep(300 * 1000);
  EXPECT_TRUE(processesMarkedWith(marker).empty());
  // Without recognition nothing is left to search.
  FindResult none =
      findWithEnvironment("MARMALADE", {"-u", "DBUS_SESSION_BUS_ADDRESS"}, {"--no-ocr"});
  EXPECT_EQ(none.status, 2) << none.output;
  EXPECT_NE(none.output.find("nothing to search"), std::string::npos) << none.output;
}

TEST_F(FindCommandTest, NeverPrintsThePassword) {
  FindResult secret = find("hunter2secret");
  EXPECT_EQ(secret.status, 1) << secret.output;
  // Other searches print text around their hits; the password is never part of it.
  for (const std::string query : {"Arama", "Bas", "metni"}) {
    FindResult r = find(query);
    EXPECT_EQ(r.output.find("hunter2"), std::string::npos) << r.output;
  }
}

TEST_F(FindCommandTest, CountsTextViewLinesScrolledAwayInTheFrontWindow) {
  // Off-screen hits are listed for the frontmost window only: bring the main window forward.
  raiseWindow("Tarvolen Deneme");
  FindResult far = find("Zeytinlik", {"--no-ocr"});
  raiseWindow("Üstteki Pencere");
  ASSERT_EQ(far.status, 0) << far.output;
  ASSERT_EQ(far.hits.size(), 1u) << far.output;
  EXPECT_TRUE(far.hits[0].offscreen);
  EXPECT_TRUE(far.hits[0].precise);
  EXPECT_GT(far.hits[0].rect.minY(), app_->widget("scroller").maxY());
  // Behind the other window of the same application it is not listed.
  EXPECT_EQ(find("Zeytinlik", {"--no-ocr"}).status, 1);
}

TEST(FindCommandBigText, ManyHitsInAFourMegabyteTextComeQuickly) {
  GtkApp app({"--big-text", "4"});
  ASSERT_TRUE(app.waitUntilReady(60s));
  FindResult first;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline &&
         (first = find("Zambak", {"--no-ocr"})).status != 0)
    usleep(200 * 1000);
  ASSERT_EQ(first.status, 0) << first.output;
  auto start = std::chrono::steady_clock::now();
  FindResult r = find("Zambak", {"--no-ocr"});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(r.status, 0);
  // Every line holds the word: the lines in view are boxed precisely, the rest are counted.
  ASSERT_GT(r.hits.size(), 20u);
  EXPECT_TRUE(r.hits[0].precise);
  EXPECT_NE(r.hits[0].text.find("Zambak"), std::string::npos);
  EXPECT_LT(took, 2s);
}

// Chromium shows a page only with renderer accessibility forced on and the session's switch on.
TEST(FindCommandChromium, BoxesPageTextPrecisely) {
  std::string dir = "/tmp/tarvolen-chromium-" + std::to_string(getpid());
  std::string page = dir + "-page.html";
  {
    std::ofstream html(page);
    html << "<!doctype html><meta charset=utf-8><body style='font: 24px sans-serif'>"
            "<p>Bir paragraf içinde Menekşe kelimesi var.</p>"
            "<div style='height: 4000px'></div><p>Sayfanın sonunda Sümbül yazıyor.</p></body>";
  }
  ASSERT_TRUE(linux_backend::AccessibilityBus().enable());
  std::vector<std::string> argv = {
      "/usr/bin/chromium",     "--force-renderer-accessibility",  "--disable-gpu",
      "--no-first-run",        "--disable-background-networking", "--disable-component-update",
      "--disable-sync",        "--window-position=100,100",       "--window-size=900,600",
      "--user-data-dir=" + dir};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + page);
  FindResult r, far, shown;
  {
    ChildProcess chromium(argv);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      r = find("Menekşe", {"--no-ocr"});
      if (r.status == 0) break;
      usleep(500 * 1000);
    }
    far = find("Sümbül", {"--no-ocr"});

    // Chromium scrolls the page when asked to show an element; GTK 3 does not implement this.
    linux_backend::AtspiAccessibility ax;
    auto tree = walkTree(ax, ax.applicationElement(chromium.pid()), 20000);
    const TreeEntry* paragraph = nullptr;
    for (const TreeEntry& e : tree)
      if (e.value && e.value->find("Sümbül") != std::string::npos) paragraph = &e;
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(ax.performAction(paragraph->element, "AXScrollToVisible"), AXError::success);
    auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      AXValue at = ax.copyAttribute(paragraph->element, "AXPosition");
      if (at.point() && at.point()->y < 700) break;
      usleep(100 * 1000);
    }
    shown = find("Sümbül", {"--no-ocr"});
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove(page);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_FALSE(r.hits.empty());
  const Hit& hit = r.hits[0];
  EXPECT_EQ(hit.source, "accessibility");
  EXPECT_TRUE(hit.precise);
  EXPECT_FALSE(hit.offscreen);
  // A word of 24-pixel text inside the browser window, not the paragraph's box.
  EXPECT_GT(hit.rect.height(), 15);
  EXPECT_LT(hit.rect.height(), 45);
  EXPECT_GT(hit.rect.width(), 50);
  EXPECT_LT(hit.rect.width(), 200);
  EXPECT_TRUE(Rect(100, 100, 900, 600).contains(hit.rect));

  // Text far below the fold is counted, as off screen.
  ASSERT_EQ(far.status, 0) << far.output;
  ASSERT_EQ(far.hits.size(), 1u) << far.output;
  EXPECT_TRUE(far.hits[0].offscreen);
  EXPECT_GT(far.hits[0].rect.minY(), 700);
  ASSERT_EQ(shown.hits.size(), 1u) << shown.output;
  EXPECT_FALSE(shown.hits[0].offscreen);
  EXPECT_TRUE(shown.hits[0].precise);
  EXPECT_TRUE(Rect(100, 100, 900, 600).contains(shown.hits[0].rect));
}

}  // namespace
}  // namespace tarvolen::testing

#endif
