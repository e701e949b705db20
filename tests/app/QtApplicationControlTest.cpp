/*
 * Checks QtApplicationControl in two roles: replacing the running instance by a new process, and
 * opening windows by identifier. Callbacks append to lists, so the tests compare the order of
 * steps as well as the outcome. Messages go to a string stream instead of the error output.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <sstream>

#include "app/QtApplicationControl.h"

namespace tarvolen::app {
namespace {

class QtApplicationControlTest : public ::testing::Test {
 protected:
  // Qt needs one application object before events can be processed. It keeps referring to argc and
  // argv, so these are static and outlive this function.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // Relaunches into `program` and waits for the outcome.
  std::optional<std::optional<std::string>> relaunch(const std::string& program, bool taken) {
    control.setProgram(program);
    control.setHandover({[this] { steps.push_back("release"); },
                         [this] { steps.push_back("reclaim"); }, [taken] { return taken; }});
    // The outer optional is empty until an answer comes, the inner one when the relaunch succeeded
    // without an error.
    std::optional<std::optional<std::string>> outcome;
    control.openNewInstance([&outcome](std::optional<std::string> error) { outcome = error; });
    QElapsedTimer clock;
    clock.start();
    // The answer arrives through the event loop, so events are processed here until it comes or
    // five seconds have passed.
    while (!outcome && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return outcome;
  }

  std::ostringstream err;
  QtApplicationControl control{err};
  std::vector<std::string> steps;
};

// Release comes first in each case, even when the program cannot be run, so each failure must be
// followed by reclaim. /bin/true exits at once both times: the handover's third callback decides
// whether that counts as success.
TEST_F(QtApplicationControlTest, ARelaunchHandsTheDisplayOverAndTakesItBackWhenNoInstanceComes) {
  struct Case {
    const char* program;
    bool taken;
    const char* error;  // null: the new instance came
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"/bin/true", true, nullptr, {"release"}},
      {"/nonexistent/tarvolen", false, "cannot run /nonexistent/tarvolen", {"release", "reclaim"}},
      {"/bin/true", false, "it ended at once", {"release", "reclaim"}},
  };
  for (const auto& c : cases) {
    steps.clear();
    err.str("");
    auto outcome = relaunch(c.program, c.taken);
    ASSERT_TRUE(outcome) << c.program << ": no answer";
    EXPECT_EQ(*outcome, c.error ? std::optional<std::string>(c.error) : std::nullopt) << c.program;
    EXPECT_EQ(steps, c.steps) << c.program;
    EXPECT_EQ(err.str().find("keeps running") != std::string::npos, c.error != nullptr)
        << err.str();
  }
}

TEST_F(QtApplicationControlTest, WindowsOpenByIdentifierAndActivateBringsTheLastOneForward) {
  std::vector<std::string> shown;
  control.addWindow("settings", {[&] { shown.push_back("settings"); }, {}});
  control.addWindow("onboarding", {[&] { shown.push_back("onboarding"); },
                                   [&] { shown.push_back("dismissed"); }});
  control.openWindow("onboarding");
  control.activate();
  control.dismissWindow("onboarding");
  control.openWindow("missing");
  // activate shows the last opened window again, hence "onboarding" twice. The unknown identifier
  // runs no callback and only writes a message.
  EXPECT_EQ(shown, (std::vector<std::string>{"onboarding", "onboarding", "dismissed"}));
  EXPECT_NE(err.str().find("no missing window"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tarvolen::app
