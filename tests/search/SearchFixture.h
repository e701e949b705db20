/*
 * Gives the search tests a FindController whose surroundings are all fakes, with helpers that
 * build hits, nodes and settings entries. SearchTest sets up one editor window, then builds the
 * controller; fakes it does not declare itself, such as runtime, reader and screenReader, come
 * from its FakeSessionServices base. A test sets the answers first, acts on the controller and
 * then drains the runtime, because walks, passes and recognition results are handled as queued
 * work. A recognition stays open until finishScan or the test delivers it, unless the fake is told
 * to answer at once.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/fake/FakeAccessibilityReader.h"
#include "backends/fake/FakeEventMonitors.h"
#include "backends/fake/FakeFindPanel.h"
#include "backends/fake/FakeHighlightDisplay.h"
#include "backends/fake/FakeKeyCatcher.h"
#include "backends/fake/FakeMouseEvents.h"
#include "backends/fake/FakeScreenReader.h"
#include "backends/fake/FakeSessionServices.h"
#include "backends/fake/FakeSettingsSearch.h"
#include "backends/fake/FakeSound.h"
#include "backends/fake/FakeWindowServer.h"
#include "backends/fake/FakeWorkspace.h"
#include "backends/fake/ManualRuntime.h"
#include "search/FindController.h"

namespace tarvolen::testing {

// An element handle that is equal to every handle with the same id.
class TestElementRef final : public AXElementRef {
 public:
  explicit TestElementRef(int id) : id_(id) {}
  // A handle of another type makes the cast give null and compares as unequal.
  bool equals(const AXElementRef& other) const override {
    auto o = dynamic_cast<const TestElementRef*>(&other);
    return o && o->id_ == id_;
  }
  // Built from the same id that equals compares, so equal handles also hash alike.
  std::size_t hash() const override { return std::hash<int>()(id_); }

 private:
  int id_;
};

// Makes a new handle on each call; two calls with one id still compare equal, which lets a test
// name the element it expects.
inline AXElement element(int id) { return AXElement(std::make_shared<TestElementRef>(id)); }

// Answers "AXPress" with a configured result per element and records the presses, and records
// attribute writes, answering them with `writeResult`; nothing else.
class PressRecorder final : public Accessibility {
 public:
  AXElement applicationElement(ProcessID) override { return {}; }
  std::optional<ProcessID> processID(const AXElement&) override { return std::nullopt; }
  AXError setMessagingTimeout(const AXElement&, double) override { return AXError::success; }
  AXValue copyAttribute(const AXElement&, const std::string&) override { return AXError::noValue; }
  std::vector<AXValue> copyAttributes(const AXElement&, const std::vector<std::string>&) override {
    return {};
  }
  AXValue copyParameterizedAttribute(const AXElement&, const std::string&,
                                     const AXValue&) override {
    return AXError::noValue;
  }
  AXError setAttribute(const AXElement& e, const std::string& attribute,
                       const AXValue& value) override {
    // Recorded before onWrite runs, so the hook can already see the write. The answer is read
    // after it, so the hook can still change writeResult.
    writes.push_back({e, attribute, value});
    if (onWrite) onWrite();
    return writeResult;
  }
  AXError performAction(const AXElement& e, const std::string& action) override {
    // The attempt is kept whatever the answer. The first entry in results for this element decides
    // it, and an element without an entry gets actionUnsupported.
    actions.push_back({e, action});
    for (auto& [accepting, result] : results)
      if (accepting == e) return result;
    return AXError::actionUnsupported;
  }
  bool isProcessTrusted(bool) override { return true; }

  std::vector<std::pair<AXElement, AXError>> results;
  std::vector<std::pair<AXElement, std::string>> actions;

  struct Write {
    AXElement element;
    std::string attribute;
    AXValue value;
  };
  // Writes are refused until a test sets another result.
  AXError writeResult = AXError::failure;
  std::function<void()> onWrite;  // runs before the answer, e.g. to move the hits
  std::vector<Write> writes;
};

inline constexpr ProcessID kEditorPid = 100;
inline constexpr ProcessID kOwnPid = 1;
inline const Rect kEditorWindow(0, 0, 1000, 800);

// An accessibility hit in the editor's window.
inline Match axHit(Rect rect, int elementId, bool precise = true, bool offscreen = false,
                   ProcessID pid = kEditorPid, Rect window = kEditorWindow) {
  Match m;
  m.rect = rect;
  m.source = Match::Source::accessibility;
  m.element = element(elementId);
  m.pid = pid;
  m.windowFrame = window;
  m.isPrecise = precise;
  m.isOffscreen = offscreen;
  return m;
}

// Carries no element, so a test can tell recognised hits apart only by their rectangles.
inline Match ocrHit(Rect rect) {
  Match m;
  m.rect = rect;
  m.source = Match::Source::ocr;
  m.isPrecise = true;
  return m;
}

inline AXNode node(int elementId, ProcessID pid = kEditorPid) {
  AXNode n;
  n.element = element(elementId);
  n.pid = pid;
  n.value = "text";
  // Lies inside the clip and the window below, so the node counts as visible text of the editor.
  n.frame = Rect(10, 10, 100, 20);
  n.clip = kEditorWindow;
  n.windowFrame = kEditorWindow;
  return n;
}

inline SettingsEntry settingsEntry(std::string text, std::string paneID = "com.apple.Displays",
                                   std::optional<std::string> revealButton = std::nullopt) {
  SettingsEntry e;
  e.paneID = std::move(paneID);
  e.paneName = "Ekranlar";
  // Copied and not moved, because the text is needed again as the only segment.
  e.text = text;
  e.segments = {text};
  e.revealButton = std::move(revealButton);
  return e;
}

// A controller on the manual runtime with every collaborator faked: one editor window (pid 100) in
// front, recognition answering only when the test delivers.
class SearchTest : public ::testing::Test, protected fake::FakeSessionServices {
 protected:
  SearchTest() {
    // The fakes are filled before the controller is built, so whatever it asks of them from then
    // on already shows the editor in front.
    workspace.ownPid = kOwnPid;
    workspace.frontmost = RunningApplication{kEditorPid, "org.example.editor", "", "", "Editor"};
    workspace.running = {*workspace.frontmost};
    windowServer.setWindows({fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
    reader.nodesByPid[kEditorPid] = {node(1)};

    auto display = std::make_unique<fake::FakeHighlightDisplay>();
    // Taken before the display is moved to the controller; the fixture only observes it and does
    // not own it.
    overlay = display.get();
    controller = std::make_unique<FindController>(dependencies(
        accessibility,
        [this](FindController&) {
          auto p = std::make_unique<fake::FakeFindPanel>();
          // Null until the controller first asks for a panel, then the latest one made. panelsMade
          // tells whether it asked more than once.
          panel = p.get();
          ++panelsMade;
          return p;
        },
        std::move(display),
        [this](KeyCatcherHandlers handlers) {
          auto c = std::make_unique<fake::FakeKeyCatcher>(std::move(handlers));
          // Handled like the panel: an observing pointer to the newest catcher and a count of
          // those made.
          catcher = c.get();
          ++catchersMade;
          return c;
        }));
  }

  FindController& fc() { return *controller; }

  // Types the query and lets the debounced pass run to its end.
  void search(const std::string& text) {
    fc().setQuery(text);
    runtime.advance(FindController::searchDebounce);
    runtime.runUntilIdle();
  }

  // Lets the walks run, then completes the recognition with `lines` and runs what follows.
  void finishScan(std::vector<OCRLine> lines = {}) {
    runtime.runUntilIdle();
    // Fails if no recognition is waiting. A fatal assertion leaves only this helper, so the
    // calling test carries on after the failure.
    ASSERT_TRUE(screenReader.deliver(std::move(lines)));
    runtime.runUntilIdle();
  }

  void answer(const std::string& query, std::vector<Match> hits) {
    // Stays in force for later passes with this query until it is replaced; a query's earlier hits
    // are dropped, not added to.
    reader.matchesByQuery[query] = std::move(hits);
  }

  // Counts from the start of the test, across sessions, so a test that reopens sees the walks of
  // both.
  std::size_t walksOf(ProcessID pid) const {
    std::size_t n = 0;
    for (auto& w : reader.walks)
      if (w.pid == pid) ++n;
    return n;
  }

  PressRecorder accessibility;
  fake::FakeHighlightDisplay* overlay = nullptr;
  fake::FakeFindPanel* panel = nullptr;
  fake::FakeKeyCatcher* catcher = nullptr;
  int panelsMade = 0;
  int catchersMade = 0;
  // Declared last and so destroyed first, while the fakes it uses, here and in the base class,
  // still exist.
  std::unique_ptr<FindController> controller;
};

}  // namespace tarvolen::testing
