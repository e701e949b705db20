/*
 * Checks which accessibility switches are written to an application when its text is read, using
 * fakes that record the writes. A walk sends AXManualAccessibility to both fixture applications
 * and AXEnhancedUserInterface to the Chromium-based one; a reset sends false for the latter. The
 * tests put walks and resets in a chosen order and compare the recorded values, so what the
 * enablement remembers between calls shows as writes that are left out or repeated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessibility/AccessibilityEnablement.h"
#include "accessibility/AccessibilityTextReader.h"
#include "accessibility/TextNodeCollector.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

class AccessibilityEnablementTest : public ::testing::Test {
 protected:
  // Each application is set up in both fakes: the workspace supplies its bundle identifier and
  // path, the accessibility fake the element that is walked and written to.
  void SetUp() override {
    workspace.running.push_back(
        {kBrave, "com.brave.Browser", "/Applications/Brave Browser.app", "", "Brave"});
    workspace.running.push_back(
        {kEditor, "org.example.Editor", "/Applications/Editor.app", "", "Editor"});
    ax.addApplication(kBrave).addWindow(Rect(0, 0, 100, 100));
    ax.addApplication(kEditor).addWindow(Rect(0, 0, 100, 100));
  }
  void walk(ProcessID pid) { collector.collectTextNodes(pid, 20000, 0.8); }
  // The values written, oldest first. The fake's list covers all applications, so a write to
  // another process's element fails the test: use this where `pid` alone was switched on.
  std::vector<bool> enhancedWrites(ProcessID pid) {
    std::vector<bool> out;
    for (auto& w : ax.writesOf("AXEnhancedUserInterface")) {
      EXPECT_EQ(w.element, ax.applicationElement(pid));
      if (auto* b = w.value.boolean()) out.push_back(*b);
    }
    return out;
  }

  static constexpr ProcessID kBrave = 10;
  static constexpr ProcessID kEditor = 20;
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  fake::FakeWorkspace workspace;
  AccessibilityEnablement enablement{ax, workspace};
  TextNodeCollector collector{ax, rt.clock(), enablement};
};

TEST_F(AccessibilityEnablementTest, EnhancedInterfaceOncePerSessionAndAgainAfterAReset) {
  walk(kBrave);
  walk(kBrave);
  EXPECT_EQ(enhancedWrites(kBrave), (std::vector<bool>{true}));
  // The reset writes false and forgets the process, which is why the next walk writes true again.
  enablement.resetEnhancedInterfaces();
  EXPECT_EQ(enhancedWrites(kBrave), (std::vector<bool>{true, false}));
  walk(kBrave);
  EXPECT_EQ(enhancedWrites(kBrave), (std::vector<bool>{true, false, true}));
  // The Chromium answer is kept for the program's run: it survives the application's lookup.
  workspace.running.clear();
  enablement.resetEnhancedInterfaces();
  walk(kBrave);
  EXPECT_EQ(enhancedWrites(kBrave), (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(AccessibilityEnablementTest, ManualAccessibilityOncePerProcessEvenAcrossResets) {
  walk(kEditor);
  walk(kBrave);
  enablement.resetEnhancedInterfaces();
  walk(kEditor);
  walk(kBrave);
  std::vector<AXElement> targets;
  for (auto& w : ax.writesOf("AXManualAccessibility")) {
    EXPECT_EQ(w.value, AXValue(true));
    targets.push_back(w.element);
  }
  // In the order of the first walks; a repeated write after the reset would make the list longer
  // than two.
  EXPECT_EQ(targets, (std::vector<AXElement>{ax.applicationElement(kEditor),
                                             ax.applicationElement(kBrave)}));
  EXPECT_EQ(ax.writesOf("AXEnhancedUserInterface").size(), 3u);  // Brave on, off, on
}

TEST_F(AccessibilityEnablementTest, ResetWithNothingSwitchedOnSendsNothing) {
  walk(kEditor);
  // Drops the AXManualAccessibility write that the walk itself made to the editor, which would
  // otherwise fail the check below.
  ax.clearRecords();
  enablement.resetEnhancedInterfaces();
  EXPECT_TRUE(ax.writes().empty());
  // The reset takes the set: a second one sends nothing either.
  walk(kBrave);
  enablement.resetEnhancedInterfaces();
  enablement.resetEnhancedInterfaces();
  EXPECT_EQ(enhancedWrites(kBrave), (std::vector<bool>{true, false}));
}

TEST(IsChromiumBased, ByBundleIdentifierOrEmbeddedFramework) {
  const std::string cef =
      "/Applications/Spotify.app/Contents/Frameworks/Chromium Embedded Framework.framework";
  struct Case {
    const char* name;
    RunningApplication app;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"listed identifier", {1, "com.google.Chrome.canary", "", "", ""}, true},
      {"listed identifier, any path", {1, "com.vivaldi.Vivaldi", "/opt/vivaldi", "", ""}, true},
      {"identifier compared case-sensitively", {1, "com.Google.Chrome", "", "", ""}, false},
      {"embedded framework", {1, "com.spotify.client", "/Applications/Spotify.app", "", ""}, true},
      {"embedded framework, trailing slash", {1, "", "/Applications/Spotify.app/", "", ""}, true},
      {"no bundle location", {1, "org.example.Editor", "", "", ""}, false},
      {"bundle without the framework",
       {1, "org.example.Editor", "/Applications/Editor.app", "", ""},
       false},
  };
  // A fresh workspace for each case keeps process 1 unambiguous. The framework's path exists every
  // time, so the false results show that it counts only inside the application's own bundle.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeWorkspace workspace;
    workspace.files.insert(cef);
    workspace.running.push_back(c.app);
    EXPECT_EQ(AccessibilityEnablement::isChromiumBased(workspace, 1), c.expected);
  }
  fake::FakeWorkspace none;
  EXPECT_FALSE(AccessibilityEnablement::isChromiumBased(none, 1));
}

TEST(AccessibilityTextReader, WalksAndResetsThroughOneBookkeeping) {
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax(rt.clock());
  fake::FakeWorkspace workspace;
  workspace.running.push_back({5, "com.microsoft.edgemac", "", "", "Edge"});
  ax.addApplication(5).addWindow(Rect(0, 0, 100, 100)).title("Sekme");
  AccessibilityTextReader reader(ax, workspace, rt.clock());
  EXPECT_EQ(reader.collectTextNodes(5, 20000, 0.8).size(), 1u);
  // The write of false depends on the reader's walk and reset sharing one record of what was
  // switched on.
  reader.resetEnhancedInterfaces();
  auto writes = ax.writesOf("AXEnhancedUserInterface");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].value, AXValue(false));
}

}  // namespace
}  // namespace tarvolen
