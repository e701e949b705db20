// The hand-off with the real settings programs: a query suggests a pane's entry, choosing it opens
// the pane, and the control's label becomes the current hit. GNOME Settings (GTK 4): the display
// pane's night light; XFCE's dialogs (GTK 3): a mouse control on the page shown first and one on a
// notebook page that is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "accessibility/AXElementAttributes.h"
#include "app/DesktopServices.h"
#include "app/FirstScanWaiter.h"
#include "app/HeadlessServices.h"
#include "app/RecordingRuntime.h"
#include "backends/linux/X11WindowServer.h"
#include "runtime/ThreadRuntime.h"
#include "search/FindController.h"
#include "search/VisibleWindow.h"
#include "tests/linux/TestApp.h"
#include "text/Folding.h"

namespace tarvolen::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kDir = "/tmp/tarvolen-handoff-" + std::to_string(getpid());
constexpr double kPatience = 30;  // seconds; GNOME Settings shows its label after about 1 s

// GNOME Settings stops without a system bus: a private one that starts no services.
constexpr const char* kSystemBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Sets variables for the programs this process starts, and puts the old values back.
class EnvironmentOverride {
 public:
  explicit EnvironmentOverride(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~EnvironmentOverride() {
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// What the overlay was last asked to draw.
class RecordingOverlay final : public HighlightDisplay {
 public:
  void update(const std::vector<Match>& matches, std::optional<std::size_t> current) override {
    shown = matches;
    this->current = current;
  }
  void hide() override { shown.clear(); }

  std::vector<Match> shown;
  std::optional<std::size_t> current;
};

// The hits' boxes and flags, for a failure message.
std::string describe(const std::vector<Match>& matches, std::optional<std::size_t> current) {
  std::string out;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const Match& m = matches[i];
    const Rect& r = m.rect;
    out += "pid " + std::to_string(m.pid ? *m.pid : -1) + " at " + std::to_string(r.origin.x) +
           "," + std::to_string(r.origin.y) + " " + std::to_string(r.size.width) + "x" +
           std::to_string(r.size.height) + (m.isOffscreen ? " off screen" : "") +
           (m.isPrecise ? " precise" : "") + (current == i ? " current" : "") + "\n";
  }
  return out;
}

std::string elementText(Accessibility& ax, const AXElement& element) {
  std::string text;
  for (const char* attribute : {kAXValueAttribute, kAXTitleAttribute, kAXDescriptionAttribute})
    if (auto s = copyString(ax, element, attribute)) text += *s + "\n";
  return text;
}

// One trial: what is typed, the entry chosen among the suggestions and the label the pane shows.
struct Handoff {
  std::string program;  // the settings program, under /usr/bin
  std::string paneID;
  std::string typed, chosen, shown;
};

// Types the query, chooses the entry and checks that the label the pane shows becomes the current
// hit.
void chooseEntry(const Handoff& trial) {
  ASSERT_TRUE(fs::exists("/usr/bin/" + trial.program)) << "scripts/setup installs it";
  const std::string bundle = "linux." + trial.program;
  std::map<std::string, std::string> variables{{"LANGUAGE", "tr"}};
  std::optional<ChildProcess> bus;
  if (trial.program == "gnome-control-center") {
    fs::create_directories(kDir);
    std::ofstream(kDir + "/system-bus.conf") << kSystemBusConfig;
    bus.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon",
                                         "--config-file=" + kDir + "/system-bus.conf", "--nofork",
                                         "--print-address=1"});
    auto address = bus->readLine(10s);
    ASSERT_TRUE(address && !address->empty());
    variables["DBUS_SYSTEM_BUS_ADDRESS"] = *address;
    // Memory settings keep a crashing panel from being remembered as the one to open next.
    variables["GSETTINGS_BACKEND"] = "memory";
  }
  // Inherited by the settings program the hand-off starts.
  EnvironmentOverride environment(variables);

  // Catalogs translate only under a locale of the environment, as the program sets at its start.
  std::setlocale(LC_ALL, "");
  struct RestoreLocale {
    ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
  } restoreLocale;

  auto x = linux_backend::X11Connection::open();
  ASSERT_TRUE(x);
  ThreadRuntime threads;
  app::RecordingRuntime runtime(threads);
  app::DesktopServices desktop(x, runtime, {true, false});
  ASSERT_TRUE(desktop.hasAccessibility()) << desktop.accessibilityProblem();
  SettingsIndex& settings = desktop.settingsIndex();
  settings.warmUp();
  auto recording = std::make_unique<RecordingOverlay>();
  RecordingOverlay& overlay = *recording;
  FindController controller(desktop.dependencies(
      settings, [](FindController&) { return std::make_unique<app::HeadlessPanel>(); },
      std::move(recording),
      [](KeyCatcherHandlers) { return std::make_unique<app::HeadlessKeyCatcher>(); }));
  // Read by timers still queued when the session ends, so made before it.
  bool finished = false;
  // The session's background work reaches the desktop's services: it ends before they go.
  struct EndSession {
    FindController& controller;
    app::RecordingRuntime& runtime;
    RunLoopQueue& loop;
    ~EndSession() {
      runtime.mainQueue().async([this] {
        controller.close();
        app::FirstScanWaiter::whenQuiet(controller, runtime, [this] { loop.stop(); });
      });
      loop.run();
    }
  } endSession{controller, runtime, *threads.runLoop()};

  DispatchQueue& main = threads.mainQueue();
  RunLoopQueue& loop = *threads.runLoop();
  std::optional<TimePoint> chosenAt;
  TimePoint typedAt = threads.now();
  std::optional<TimePoint> currentAt;
  std::function<void()> poll = [&] {
    if (finished) return;
    if (!chosenAt) {
      const auto& hits = controller.settingsHits();
      auto entry = std::find_if(hits.begin(), hits.end(), [&](const SettingsEntry& e) {
        return e.paneID == trial.paneID && e.text == trial.chosen;
      });
      if (entry != hits.end()) {
        chosenAt = threads.now();
        controller.openSettingsEntry(*entry);
      } else if (hits.empty() && threads.now() > typedAt + 1) {
        // The index may still be building: type again, as a user would.
        typedAt = threads.now();
        controller.setQuery(trial.typed);
      }
    }
    auto settingsApps = desktop.workspace().runningApplications(bundle);
    const auto& index = controller.currentIndex();
    if (chosenAt && index && !controller.settingsFocusDeadline()) {
      const auto& hit = controller.matches()[*index];
      for (const auto& app : settingsApps)
        if (hit.pid == app.pid) {
          currentAt = threads.now();
          finished = true;
          loop.stop();
          return;
        }
    }
    main.asyncAfter(0.05, poll);
  };
  main.async([&] {
    controller.open();
    controller.setQuery(trial.typed);
    poll();
  });
  main.asyncAfter(kPatience, [&finished, &loop] {
    if (finished) return;
    finished = true;
    loop.stop();
  });
  loop.run();

  // Whatever happened, every settings program showing a window on this private desktop (XFCE may
  // show two dialogs) is stopped by its process id.
  std::set<ProcessID> settingsPids;
  for (const auto& window : controller.visibleWindows())
    for (const auto& app : desktop.workspace().runningApplications(bundle))
      if (window.pid == app.pid) settingsPids.insert(app.pid);
  struct StopSettings {
    std::set<ProcessID>& pids;
    ~StopSettings() {
      for (ProcessID pid : pids) ::kill(pid, SIGTERM);
    }
  } stopSettings{settingsPids};

  ASSERT_TRUE(chosenAt) << trial.paneID << " " << trial.chosen
                        << " was not suggested; suggested: " << [&] {
                             std::string list;
                             for (const auto& e : controller.settingsHits())
                               list += e.paneID + " " + e.text + "; ";
                             return list;
                           }();
  ASSERT_TRUE(currentAt) << "no hit in " << trial.program << " became current; hits:\n"
                         << describe(controller.matches(), controller.currentIndex());
  std::cout << "[ measured ] chosen to current hit in " << trial.program << ": "
            << static_cast<int>((*currentAt - *chosenAt) * 1000) << " ms\n";

  const Match hit = controller.matches()[*controller.currentIndex()];
  ASSERT_TRUE(hit.element);
  EXPECT_FALSE(
      findOccurrences(foldQuery(trial.shown), elementText(*desktop.atspi(), *hit.element), 1)
          .empty());
  ASSERT_TRUE(hit.windowFrame);
  EXPECT_TRUE(hit.windowFrame->contains(hit.rect)) << "the box lies outside the pane's window";
  EXPECT_FALSE(hit.isOffscreen) << describe(controller.matches(), controller.currentIndex());
  EXPECT_EQ(overlay.current, controller.currentIndex());
  ASSERT_EQ(overlay.shown.size(), controller.matches().size());
  EXPECT_EQ(overlay.shown[*overlay.current].rect, hit.rect);
  // The query became the entry's text, and stays so.
  EXPECT_EQ(controller.query(), trial.shown);

  fs::remove_all(kDir);
}

TEST(SettingsHandoffDesktop, ChosenNightLightEntryOpensTheDisplayPaneAndItsLabelIsCurrent) {
  chooseEntry({"gnome-control-center", "display", "gece ışı", "Gece Işığı", "Gece Işığı"});
}

// The English original is indexed beside the translation; the pane shows the translation.
TEST(SettingsHandoffDesktop, ChosenEnglishEntryIsFoundAsThePaneShowsIt) {
  chooseEntry({"gnome-control-center", "display", "night li", "Night Light", "Gece Işığı"});
}

// The behaviour page is not the one the dialog shows first: its tab is picked to show the control.
TEST(SettingsHandoffDesktop, ChosenXfceMouseEntryOnANotebookPageNotShownIsCurrent) {
  chooseEntry(
      {"xfce4-mouse-settings", "xfce4-mouse-settings", "çift tık", "Çift Tıklama", "Çift Tıklama"});
  chooseEntry({"xfce4-mouse-settings", "xfce4-mouse-settings", "drag and d", "Drag and Drop",
               "Sürükle ve Bırak"});
}

// XFCE starts a dialog per launch: the one opened in front of the dialog the user had open, in
// English, is the one searched.
TEST(SettingsHandoffDesktop, ChosenXfceMouseEntryIsCurrentInTheDialogOpenedInFront) {
  ChildProcess open({"/usr/bin/env", "LANGUAGE=en", "/usr/bin/xfce4-mouse-settings"});
  auto x = linux_backend::X11Connection::open();
  ASSERT_TRUE(x);
  linux_backend::X11WindowServer windows(x);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  auto shown = [&] {
    auto list = listVisibleWindows(windows, getpid());
    return std::any_of(list.begin(), list.end(),
                       [&](const VisibleWindow& w) { return w.pid == open.pid(); });
  };
  while (!shown() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(shown()) << "the first mouse dialog shows no window";
  chooseEntry(
      {"xfce4-mouse-settings", "xfce4-mouse-settings", "çift tık", "Çift Tıklama", "Çift Tıklama"});
}

TEST(SettingsHandoffDesktop, ChosenXfceMouseEntryOnTheShownPageIsCurrent) {
  chooseEntry({"xfce4-mouse-settings", "xfce4-mouse-settings", "tekerlek yön",
               "Tekerlek yönünü tersine çevir", "Tekerlek yönünü tersine çevir"});
  chooseEntry({"xfce4-mouse-settings", "xfce4-mouse-settings", "reverse scroll",
               "Reverse scroll direction", "Tekerlek yönünü tersine çevir"});
}

}  // namespace
}  // namespace tarvolen::testing
