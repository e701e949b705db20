// End to end: the resident `tarvolen` on the headless desktop, driven by keys as a person would,
// and judged by the pixels on screen.
#ifdef TARVOLEN_FIND

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "tests/linux/FindRun.h"
#include "tests/linux/SessionEnvironment.h"
#include "tests/linux/TestApp.h"
#include "tests/linux/X11TestWindow.h"

namespace tarvolen::testing {
namespace {

using namespace std::chrono_literals;
using linux_backend::X11Connection;

// The root window's pixels as the screen shows them (the compositor draws onto the root).
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB

  static Screenshot take(X11Connection& x) {
    Screenshot shot;
    shot.width = x.screen()->width_in_pixels;
    shot.height = x.screen()->height_in_pixels;
    auto cookie = xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, shot.width,
                                shot.height, ~0u);
    auto* reply = xcb_get_image_reply(x.get(), cookie, nullptr);
    if (!reply) return {};
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    shot.pixels.assign(data, data + shot.width * shot.height);
    for (auto& p : shot.pixels) p &= 0xFFFFFF;
    std::free(reply);
    return shot;
  }

  struct Mean {
    double r = 0, g = 0, b = 0;
    double brightness() const { return (r + g + b) / 3; }
  };
  Mean mean(const Rect& area) const {
    Mean m;
    int count = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
      for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        auto p = pixels[static_cast<std::size_t>(y) * width + x];
        m.r += (p >> 16) & 0xFF;
        m.g += (p >> 8) & 0xFF;
        m.b += p & 0xFF;
        ++count;
      }
    if (count) m = {m.r / count, m.g / count, m.b / count};
    return m;
  }
  // Pixels in `area` that differ from `other` by more than `tolerance` in a channel.
  int differing(const Screenshot& other, const Rect& area, int tolerance = 8) const {
    int count = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y)
      for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        auto a = pixels[static_cast<std::size_t>(y) * width + x];
        auto b = other.pixels[static_cast<std::size_t>(y) * width + x];
        for (int shift : {0, 8, 16})
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                       static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            ++count;
            break;
          }
      }
    return count;
  }
};

int run(const std::string& command) { return std::system(command.c_str()); }

std::string serviceName() {
  std::string d = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  auto colon = d.rfind(':');
  std::string number;
  for (std::size_t i = colon + 1; colon != std::string::npos && i < d.size() && std::isdigit(d[i]);
       ++i)
    number += d[i];
  return "io.tarvolen.Tarvolen.Display" + number;
}

// The instance offers its interface once its shortcut is registered and it can open the bar.
bool instanceRuns() {
  return run("gdbus introspect --session --dest " + serviceName() +
             " --object-path /io/tarvolen/Tarvolen 2>/dev/null | grep -q io.tarvolen.Tarvolen") ==
         0;
}

// Everything a `tarvolen` run prints, stderr included.
std::pair<std::string, int> tarvolen(const std::string& arguments) {
  ChildProcess child({"/bin/sh", "-c", std::string(TARVOLEN_FIND) + " " + arguments + " 2>&1"});
  return child.finish(60s);
}

// The accessibility hits `tarvolen find` reports for the query, in reading order.
std::vector<Hit> findHits(const std::string& query) { return find(query, {"--no-ocr"}).hits; }

// A row of pixels just above the middle of a box, where the current hit's outline is drawn (its
// rounded corners leave only the middle straight).
Rect ringAbove(const Rect& box) {
  return Rect(box.midX() - box.width() / 6, box.minY() - 2, box.width() / 3, 1);
}

// The opaque yellow of an outline or ring, not the translucent tint over text (blue about 166).
bool isYellow(const Screenshot::Mean& m) { return m.r > 170 && m.g > 140 && m.b < 100; }

std::string at(const Rect& r) {
  return std::to_string(static_cast<int>(r.midX())) + " " +
         std::to_string(static_cast<int>(r.midY()));
}

// The resident's stored settings, in the private home of the test desktop.
void storeSettings(const std::string& json) {
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("HOME")) / ".config/tarvolen";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << json;
}

// A user who has been through the first-run setup on a session with accessibility switched on:
// the resident starts without the first-run window over the screen.
void setUpAsDone() {
  storeSettings(R"({"onboardingCompleted": true})");
  setSessionAccessibility(true);
}

TEST(ApplicationCommand, OpenWithoutARunningInstanceSaysSoAndFails) {
  ASSERT_FALSE(instanceRuns());
  auto [output, status] = tarvolen("open abc");
  EXPECT_EQ(status, 2);
  EXPECT_NE(output.find("not running"), std::string::npos) << output;
}

class ApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new GtkApp();
    ASSERT_TRUE(app_->waitUntilReady());
    x_ = X11Connection::open();
    ASSERT_TRUE(x_);
    // Accessibility text of the fixture is there before the first test types.
    ASSERT_TRUE(eventually([] { return !findHits("Beni").empty(); }, 20s));
    calm_ = new Screenshot(Screenshot::take(*x_));
    setUpAsDone();
    resident_ = new ChildProcess({"/bin/sh", "-c", std::string("exec ") + TARVOLEN_FIND + " 2>&1"});
    ASSERT_TRUE(eventually(instanceRuns, 20s));
  }
  static void TearDownTestSuite() {
    delete resident_;
    resident_ = nullptr;
    delete app_;
    app_ = nullptr;
    delete calm_;
    calm_ = nullptr;
    x_.reset();
  }
  void TearDown() override {
    // Leave no session open for the next test.
    if (drawsOverlay()) run("xdotool key Escape");
    eventually([&] { return !drawsOverlay(); }, 5s);
  }

  // The fixture's image widget holds no hit of the queries used here: it is dimmed while the
  // overlay shows and unchanged otherwise.
  static Rect quietArea() { return app_->widget("image").insetBy(20, 10); }
  static bool drawsOverlay() {
    auto now = Screenshot::take(*x_);
    return now.mean(quietArea()).brightness() < calm_->mean(quietArea()).brightness() * 0.9;
  }
  // Presses the shortcut and types at once, as a person would.
  static void openAndType(const std::string& keys) {
    run("xdotool key --delay 4 ctrl+alt+f " + keys);
  }
  // An outline row a few pixels either way of where it belongs: recognition and accessibility box
  // the same word a little differently.
  // The hit whose outline shows: the first outlined in reading order (lines touch, so the outline
  // of one also lies just above the next).
  static std::optional<std::size_t> currentOf(const std::vector<Hit>& hits) {
    for (std::size_t i = 0; i < hits.size(); ++i)
      if (outlined(hits[i].rect)) return i;
    return std::nullopt;
  }
  static bool outlined(const Rect& box) {
    auto shot = Screenshot::take(*x_);
    const Rect row = ringAbove(box);
    for (double dy = -6; dy <= 1; ++dy)
      if (isYellow(shot.mean(Rect(row.minX(), row.minY() + dy, row.width(), row.height()))))
        return true;
    return false;
  }

  static GtkApp* app_;
  static std::shared_ptr<X11Connection> x_;
  static ChildProcess* resident_;
  static Screenshot* calm_;
};
GtkApp* ApplicationTest::app_ = nullptr;
std::shared_ptr<X11Connection> ApplicationTest::x_;
ChildProcess* ApplicationTest::resident_ = nullptr;
Screenshot* ApplicationTest::calm_ = nullptr;

TEST_F(ApplicationTest, ASecondInstanceSaysOneRunsAndExitsZero) {
  auto [output, status] = tarvolen("");
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("already running"), std::string::npos) << output;
}

// Text-view lines are boxed exactly by accessibility: the resident draws them where these say.
std::vector<Hit> visibleMetin() {
  auto hits = findHits("metin");
  std::erase_if(hits, [](const Hit& h) { return h.offscreen; });
  return hits;
}

TEST_F(ApplicationTest, BoxesHitsOverADimmedScreenAndEscapeGivesTheScreenBack) {
  const auto hits = visibleMetin();
  ASSERT_FALSE(hits.empty());
  const Rect word = hits[0].rect;
  run("xdotool mousemove " + at(word));
  openAndType("m e t i n");
  // Tinted inside: yellow takes blue away, in every hit; dimmed elsewhere by about a fifth.
  auto tinted = [&](const Screenshot& shot) {
    return std::all_of(hits.begin(), hits.end(), [&](const Hit& hit) {
      return shot.mean(hit.rect).b < calm_->mean(hit.rect).b - 30;
    });
  };
  Screenshot shot;
  ASSERT_TRUE(eventually(
      [&] {
        shot = Screenshot::take(*x_);
        return tinted(shot);
      },
      15s))
      << "not every hit is tinted";
  EXPECT_TRUE(currentOf(hits).has_value()) << "no outline on any hit";
  const double dim = shot.mean(quietArea()).brightness() / calm_->mean(quietArea()).brightness();
  EXPECT_GT(dim, 0.70);
  EXPECT_LT(dim, 0.90);

  // The window behind may draw itself as unfocused meanwhile; its image and the hit's colour are
  // back as they were.
  run("xdotool key Escape");
  EXPECT_TRUE(eventually([&] {
    auto now = Screenshot::take(*x_);
    return now.differing(*calm_, quietArea()) == 0 &&
           std::abs(now.mean(word).b - calm_->mean(word).b) < 10;
  }));
}

TEST_F(ApplicationTest, AClickOnTheOverlayReachesTheButtonAndEscapeClosesFromThere) {
  const auto hits = visibleMetin();
  ASSERT_FALSE(hits.empty());
  run("xdotool mousemove 400 400");
  openAndType("m e t i n");
  // The overlay is up once a current hit shows; which one depends on the pointer, not on this test.
  ASSERT_TRUE(eventually([&] { return currentOf(hits).has_value(); }, 15s));
  run("xdotool mousemove " + at(app_->word("Beni")) + " click 1");
  EXPECT_TRUE(app_->process().waitForLine("PRESSED", 5s));
  // The button's window has the focus now; Escape still ends the search.
  run("xdotool key Escape");
  EXPECT_TRUE(eventually([&] { return !drawsOverlay(); }, 5s));
}

// Changes the desktop for the tests after it: declared last.
TEST_F(ApplicationTest, OnTwoMonitorsTheBarFollowsThePointerAndEachMonitorDrawsItsHits) {
  ASSERT_EQ(run("xrandr --setmonitor tarvolen-left 960/254x1080/286+0+0 none && "
                "xrandr --setmonitor tarvolen-right 960/254x1080/286+960+0 none"),
            0);
  ASSERT_EQ(run("xdotool search --name 'Üstteki Pencere' windowmove 1200 300"), 0);
  std::vector<Hit> hits;
  ASSERT_TRUE(eventually(
      [&] {
        hits = findHits("metni");
        return hits.size() == 2 && hits[1].rect.minX() > 1000;
      },
      20s));
  const Screenshot before = Screenshot::take(*x_);
  run("xdotool mousemove 1500 500");
  openAndType("m e t n i");
  ASSERT_TRUE(eventually([&] { return outlined(hits[0].rect); }, 15s));
  const Screenshot shot = Screenshot::take(*x_);
  for (const auto& hit : hits)
    EXPECT_LT(shot.mean(hit.rect).b, before.mean(hit.rect).b - 30) << "tinted at " << at(hit.rect);
  // The bar, lighter than the dimmed desktop, sits on the right monitor's bottom centre, and not on
  // the left one's.
  const Rect rightBar(1440 - 150, 1080 - 60 - 30, 300, 12);
  const Rect leftBar(480 - 150, 1080 - 60 - 30, 300, 12);
  EXPECT_GT(shot.mean(rightBar).brightness(), shot.mean(leftBar).brightness() + 60);
}

TEST_F(ApplicationTest, WithoutACompositorHitsAreRingedAndNothingTurnsBlack) {
  const char* compositor = std::getenv("TARVOLEN_COMPOSITOR_PID");
  if (!compositor) GTEST_SKIP() << "not started by desktop.sh";
  ASSERT_EQ(::kill(std::atoi(compositor), SIGTERM), 0);
  const auto hits = findHits("metni");
  ASSERT_FALSE(hits.empty());
  usleep(500 * 1000);
  const Screenshot before = Screenshot::take(*x_);
  run("xdotool mousemove 400 400");
  openAndType("m e t n i");
  ASSERT_TRUE(eventually([&] { return outlined(hits[0].rect); }, 15s));
  const Screenshot shot = Screenshot::take(*x_);
  const Rect screen(0, 0, shot.width, shot.height);
  // Only the rings and the bar change: no black window over the screen, no dimming.
  EXPECT_LT(shot.differing(before, screen), shot.width * shot.height / 20);
  EXPECT_EQ(shot.differing(before, quietArea()), 0);
}

// A search session shows windows named "Tarvolen" (the bar and the overlay).
bool sessionShows() {
  return run("xdotool search --onlyvisible --name '^Tarvolen$' >/dev/null 2>&1") == 0;
}

// One resident per case, each with the settings file it is given.
class ApplicationSettingsTest : public ::testing::Test {
 protected:
  void start(const std::string& settings) {
    ASSERT_FALSE(instanceRuns());
    storeSettings(settings);
    resident_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", std::string("exec ") + TARVOLEN_FIND + " 2>&1"});
    ASSERT_TRUE(eventually(instanceRuns, 20s));
  }
  void stop() {
    resident_.reset();
    ASSERT_TRUE(eventually([] { return !instanceRuns(); }, 10s));
  }
  void TearDown() override { resident_.reset(); }

  std::unique_ptr<ChildProcess> resident_;
};

TEST_F(ApplicationSettingsTest, TheStoredShortcutIsTheOneRegisteredAndABareKeyGivesTheDefault) {
  struct Case {
    const char* settings;
    const char* opens;
    const char* doesNotOpen;
  };
  const Case cases[] = {
      {R"({"onboardingCompleted": true,
           "searchHotKey": {"keyCode": 5, "modifiers": 786432, "display": "⌃⌥G"}})",
       "ctrl+alt+g", "ctrl+alt+f"},
      // Hand-edited to a bare letter, which would be taken from every application.
      {R"({"onboardingCompleted": true,
           "searchHotKey": {"keyCode": 3, "modifiers": 0, "display": "F"}})",
       "ctrl+alt+f", "f"},
  };
  setUpAsDone();
  for (const auto& c : cases) {
    start(c.settings);
    run(std::string("xdotool key ") + c.doesNotOpen);
    EXPECT_FALSE(eventually(sessionShows, 1s)) << c.doesNotOpen;
    run(std::string("xdotool key ") + c.opens);
    EXPECT_TRUE(eventually(sessionShows, 10s)) << c.opens;
    run("xdotool key Escape");
    EXPECT_TRUE(eventually([] { return !sessionShows(); }, 5s));
    stop();
  }
}

TEST_F(ApplicationSettingsTest, ADamagedSettingsFileIsKeptAsideAndTheDefaultShortcutWorks) {
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("HOME")) / ".config/tarvolen";
  std::filesystem::remove(folder / "settings.json.bad");
  start("{\"onboardingCompleted\": tr");
  EXPECT_TRUE(std::filesystem::exists(folder / "settings.json.bad"));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json")) << "nothing changed yet";
  run("xdotool key ctrl+alt+f");
  EXPECT_TRUE(eventually(sessionShows, 10s));
  run("xdotool key Escape");
  stop();
}

TEST_F(ApplicationSettingsTest, TheSettingsCommandShowsTheRunningInstancesSettingsWindow) {
  auto [before, notRunning] = tarvolen("settings");
  EXPECT_EQ(notRunning, 2);
  EXPECT_NE(before.find("not running"), std::string::npos) << before;

  start(R"({"onboardingCompleted": true})");
  auto shown = [] {
    return run("xdotool search --onlyvisible --name '^Tarvolen Ayarları$' >/dev/null 2>&1") == 0;
  };
  EXPECT_FALSE(shown());
  auto [output, status] = tarvolen("settings");
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(eventually(shown, 10s));
  stop();
}

}  // namespace
}  // namespace tarvolen::testing

#endif
