// End to end: `tarvolen find` on the headless desktop, against the GTK fixture and Chromium.
#ifdef TARVOLEN_FIND

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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
