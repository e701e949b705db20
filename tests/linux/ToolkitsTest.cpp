// End to end on real applications of several toolkits, each in a window the manager decorates:
// Firefox with a scroll box, a Qt 6 text edit and a window half off the screen, GNOME Text Editor
// (GTK 4), long GTK 3 lists, and Chromium started without renderer accessibility.
#ifdef TARVOLEN_FIND

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "accessibility/ScrollIntoView.h"
#include "backends/linux/AtspiAccessibility.h"
#include "backends/linux/TesseractRecognizer.h"
#include "backends/linux/X11Connection.h"
#include "backends/linux/X11ScreenCapture.h"
#include "runtime/ThreadRuntime.h"
#include "tests/linux/FindRun.h"
#include "tests/linux/TestApp.h"
#include "text/Folding.h"

namespace tarvolen::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kDir = "/tmp/tarvolen-toolkits-" + std::to_string(getpid());

// Polls `find` until it reports hits, for applications that are still starting.
FindResult findOnceReady(const std::string& query, std::vector<std::string> flags,
                         std::chrono::seconds patience = 40s) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  FindResult r;
  while (std::chrono::steady_clock::now() < deadline) {
    r = find(query, flags);
    if (r.status == 0) break;
    usleep(500 * 1000);
  }
  return r;
}

// Polls `find` until one of the word's hits begins right of `minX`: its window has been moved
// there, has laid itself out again and answers a walk.
bool foundRightOf(const std::string& word, double minX) {
  auto deadline = std::chrono::steady_clock::now() + 40s;
  while (std::chrono::steady_clock::now() < deadline) {
    FindResult r = find(word, {"--no-ocr"});
    for (const Hit& h : r.hits)
      if (h.rect.minX() >= minX) return true;
    usleep(500 * 1000);
  }
  return false;
}

void run(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  EXPECT_EQ(child.finish(10s).second, 0) << argv.front();
}

// What recognition reads inside `box` on the screen now: the box checked against the pixels.
std::string readBack(const Rect& box) {
  static auto x = linux_backend::X11Connection::open();
  static linux_backend::X11ScreenCapture capture(x, static_cast<ProcessID>(getpid()));
  static linux_backend::TesseractRecognizer recognizer;
  const Rect screen(0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels);
  auto image = capture.captureDisplay(box.insetBy(-3, -3).intersection(screen), {});
  if (!image) return {};
  std::string text;
  const TextRecognitionRequest request{RecognitionLevel::accurate, {"tr-TR", "en-US"}, true, 1};
  for (const auto& line : recognizer.recognize(*image, request)) text += line->string() + " ";
  return text;
}

bool reads(const std::string& text, const std::string& word) {
  return !findOccurrences(foldQuery(word), text, 1).empty();
}

class ToolkitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(kDir + "/firefox");
    {
      std::ofstream page(kDir + "/page.html");
      page << "<!doctype html><html><head><meta charset=utf-8><title>Araç Sayfası</title></head>"
              "<body style='font: 22px sans-serif'><p>Paragrafta Çekirdek ağacı duruyor.</p>"
              "<div style='height: 90px; width: 420px; overflow: auto; border: 1px solid'>"
              "<p>kutu satırı bir</p><p>kutu satırı iki</p><p>kutu satırı üç</p>"
              "<p>Gizlikelime burada saklı</p></div><p>Son satır</p></body></html>";
      std::ofstream prefs(kDir + "/firefox/user.js");
      prefs << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
               "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
               "user_pref(\"browser.aboutwelcome.enabled\", false);\n";
      std::ofstream notes(kDir + "/notlar.txt");
      notes << "Gnome metin birinci\nikinci satır Kızılırmak deltası\nüçüncü\n";
    }
    firefox_ = new ChildProcess({"/usr/bin/env", "GNOME_ACCESSIBILITY=1", "/usr/bin/firefox-esr",
                                 "--no-remote", "--new-instance", "--profile", kDir + "/firefox",
                                 "file://" + kDir + "/page.html"});
    qt_ = new ChildProcess({"/usr/bin/env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                            "/usr/bin/python3", TARVOLEN_QT_APP});
    gtk4_ = new ChildProcess({"/usr/bin/env", "GSETTINGS_BACKEND=memory",
                              "/usr/bin/gnome-text-editor", "--standalone", kDir + "/notlar.txt"});
    ASSERT_TRUE(qt_->waitForLine("ready", 20s));
    // Overlapping, as on a desktop: Firefox over the Qt editor's corner, the text editor's corner
    // under Firefox, the edge window pushed past the screen's right edge (1920).
    ASSERT_TRUE(findOnceReady("Çekirdek", {"--no-ocr"}).status == 0);
    run({"/usr/bin/xdotool", "search", "--name", "Araç Sayfası", "windowsize", "900", "560",
         "windowmove", "560", "40"});
    run({"/usr/bin/xdotool", "search", "--name", "^Qt Kenar$", "windowmove", "1620", "300"});
    run({"/usr/bin/xdotool", "search", "--sync", "--name", "notlar.txt", "windowmove", "1180",
         "600"});
    // The tests begin once every window reads where it now stands: the moves make them lay out
    // again, and the text editor may still be starting, which slows every walk beside it.
    ASSERT_TRUE(foundRightOf("Çekirdek", 560));
    ASSERT_TRUE(foundRightOf("Zümrüt", 1620));
    ASSERT_TRUE(foundRightOf("Kızılırmak", 1180));
  }
  static void TearDownTestSuite() {
    delete firefox_;
    delete qt_;
    delete gtk4_;
    firefox_ = qt_ = gtk4_ = nullptr;
    fs::remove_all(kDir);
  }
  static ChildProcess* firefox_;
  static ChildProcess* qt_;
  static ChildProcess* gtk4_;
};

ChildProcess* ToolkitsTest::firefox_ = nullptr;
ChildProcess* ToolkitsTest::qt_ = nullptr;
ChildProcess* ToolkitsTest::gtk4_ = nullptr;

TEST_F(ToolkitsTest, BoxesWordsInDecoratedFirefoxAndQtWindowsOnTheirPixels) {
  struct Case {
    const char* word;
    const char* window;
  } cases[] = {{"Çekirdek", "Araç Sayfası — Mozilla Firefox"}, {"Erciyes", "Qt Deneme"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    raiseWindow(c.window);
    FindResult r = find(c.word, {"--no-ocr"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.hits.size(), 1u) << r.output;
    EXPECT_EQ(r.hits[0].source, "accessibility");
    EXPECT_TRUE(r.hits[0].precise);
    EXPECT_FALSE(r.hits[0].offscreen);
    std::string seen = readBack(r.hits[0].rect);
    EXPECT_TRUE(reads(seen, c.word)) << "read back: " << seen;
  }
}

TEST_F(ToolkitsTest, TextScrolledAwayInAWebScrollBoxIsOffScreen) {
  raiseWindow("Araç Sayfası — Mozilla Firefox");
  FindResult hidden = find("Gizlikelime", {"--no-ocr"});
  ASSERT_EQ(hidden.status, 0) << hidden.output;
  ASSERT_EQ(hidden.hits.size(), 1u) << hidden.output;
  EXPECT_TRUE(hidden.hits[0].offscreen);
  EXPECT_FALSE(hidden.hits[0].precise);
  // The rows that show stay precise and on screen.
  FindResult shown = find("satırı bir", {"--no-ocr"});
  ASSERT_EQ(shown.hits.size(), 1u) << shown.output;
  EXPECT_FALSE(shown.hits[0].offscreen);
  EXPECT_TRUE(shown.hits[0].precise);
}

TEST_F(ToolkitsTest, AWordPastTheScreensEdgeIsOffScreen) {
  raiseWindow("Qt Kenar");
  FindResult left = find("Zümrüt", {"--no-ocr"});
  ASSERT_EQ(left.hits.size(), 1u) << left.output;
  EXPECT_FALSE(left.hits[0].offscreen);
  FindResult right = find("Yakamoz", {"--no-ocr"});
  ASSERT_EQ(right.hits.size(), 1u) << right.output;
  EXPECT_TRUE(right.hits[0].offscreen);
}

TEST_F(ToolkitsTest, FindsGtk4TextWhereItsWindowIs) {
  FindResult r = findOnceReady("Kızılırmak", {"--no-ocr"}, 20s);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(r.hits.size(), 1u) << r.output;
  EXPECT_EQ(r.hits[0].source, "accessibility");
  EXPECT_FALSE(r.hits[0].precise);  // GTK 4 boxes no characters: the text view's box
  EXPECT_NE(r.hits[0].text.find("Kızılırmak deltası"), std::string::npos) << r.output;
  // The spelling checker underlines the Turkish words, which recognition then misreads; the
  // line's last word is enough to place the box on the text.
  std::string seen = readBack(r.hits[0].rect);
  EXPECT_TRUE(reads(seen, "deltası")) << "read back: " << seen << " at " << r.output;
}

TEST_F(ToolkitsTest, RowsScrolledOutOfLongGtkListsAreCountedOneByOneAndRevealed) {
  ChildProcess lists({"/usr/bin/python3", TARVOLEN_GTK_APP, "--lists"});
  ASSERT_TRUE(lists.waitForLine("ready", 20s));
  // Rows out of view have no place at all.
  struct Case {
    const char* word;
    std::vector<std::string> rows;
    const char* revealed;
  } cases[] = {
      {"Kestane", {"Satır 50 Kestane", "Satır 70 Kestane", "Satır 90 Kestane"}, "Satır 70"},
      {"Ardıç", {"Öğe 80 Ardıç"}, "Öğe 80"},
  };
  // Scrolled-away rows count for the front window only, and the suite's other applications may
  // still come to the front as they finish starting. A walk cut short by its budget on the loaded
  // machine is tried again.
  auto findAll = [](const std::string& word, std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 40s;
    FindResult r;
    do {
      raiseWindow("Uzun Listeler");
      r = find(word, {"--no-ocr"});
    } while (r.hits.size() != count && std::chrono::steady_clock::now() < deadline);
    return r;
  };
  SteadyClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    FindResult far = findAll(c.word, c.rows.size());
    ASSERT_EQ(far.hits.size(), c.rows.size()) << far.output;
    std::vector<std::string> texts;
    for (const Hit& h : far.hits) {
      EXPECT_TRUE(h.offscreen);
      texts.push_back(h.text);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.rows);

    // GTK 3 refuses to scroll to an element, but a tree-view cell or a list row that takes the
    // focus is scrolled to; the view moves on a later frame.
    {
      // Only for the reveal: a GTK application answered no walk for a long time while this
      // connection stayed open.
      linux_backend::AtspiAccessibility ax;
      std::optional<AXElement> row;
      for (const TreeEntry& e : walkTree(ax, ax.applicationElement(lists.pid())))
        if (e.title.rfind(c.revealed, 0) == 0 || (e.value && e.value->rfind(c.revealed, 0) == 0))
          row = e.element;
      ASSERT_TRUE(row);
      scrollIntoView(ax, clock, *row);
    }
    FindResult shown = findAll(c.word, c.rows.size());
    ASSERT_EQ(shown.hits.size(), c.rows.size()) << shown.output;
    std::size_t onScreen = 0;
    for (const Hit& h : shown.hits) {
      if (h.offscreen) continue;
      ++onScreen;
      EXPECT_EQ(h.text.rfind(c.revealed, 0), 0u) << shown.output;
      std::string seen = readBack(h.rect);
      EXPECT_TRUE(reads(seen, c.word)) << "read back: " << seen << " at " << shown.output;
    }
    EXPECT_EQ(onScreen, 1u) << shown.output;
  }
}

TEST_F(ToolkitsTest, NamesAChromiumStartedWithoutAccessibility) {
  std::vector<std::string> argv = {"/usr/bin/chromium",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--window-position=200,300",
                                   "--window-size=500,300",
                                   "--user-data-dir=" + kDir + "/chromium"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + kDir + "/page.html");
  ChildProcess chromium(argv);
  FindResult r;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    r = find("Çekirdek", {"--no-ocr"}, true);
    if (r.output.find("lets no text of its windows be read") != std::string::npos) break;
    usleep(500 * 1000);
  }
  EXPECT_NE(r.output.find("lets no text of its windows be read"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--force-renderer-accessibility"), std::string::npos);
  // Firefox's hit is still there.
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace tarvolen::testing

#endif
