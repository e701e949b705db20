#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "backends/fake/FakeScreens.h"
#include "tests/search/SearchFixture.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtFindPanel.h"

namespace tarvolen::testing {

// A controller on the fakes whose panel is the real Qt panel (offscreen), on one screen the size
// of the offscreen platform's.
class QtPanelTest : public ::testing::Test, protected fake::FakeSessionServices {
 protected:
  QtPanelTest() {
    testApplication();
    workspace.ownPid = kOwnPid;
    workspace.frontmost = RunningApplication{kEditorPid, "org.example.editor", "", "", "Editor"};
    workspace.running = {*workspace.frontmost};
    windowServer.setWindows({fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
    reader.nodesByPid[kEditorPid] = {node(1)};
    QRect geometry = QGuiApplication::primaryScreen()->geometry();
    Rect frame(0, 0, geometry.width(), geometry.height());
    screens.list = {{1, frame, Rect(0, 25, frame.width(), frame.height() - 25), 1}};

    controller = std::make_unique<FindController>(dependencies(
        accessibility,
        [this](FindController& c) {
          auto p = makeQtFindPanel(c, *panelScreens, runtime.mainQueue());
          panel = p.get();
          return p;
        },
        std::make_unique<fake::FakeHighlightDisplay>(),
        [](KeyCatcherHandlers handlers) {
          return std::make_unique<fake::FakeKeyCatcher>(std::move(handlers));
        }));
  }

  FindController& fc() { return *controller; }
  QtPanelWindow& window() { return panel->window(); }

  // Opens the session and lets the first scan end without recognised text.
  void open() {
    fc().open();
    runtime.runUntilIdle();
    ASSERT_TRUE(screenReader.deliver({}));
    runtime.runUntilIdle();
    settle();
  }

  // Types the query through the controller and lets the debounced pass run.
  void search(const std::string& text, std::vector<Match> hits = {}) {
    reader.matchesByQuery[text] = std::move(hits);
    fc().setQuery(text);
    runtime.advance(FindController::searchDebounce);
    runtime.runUntilIdle();
    settle();
  }

  // Lets the views re-render.
  static void settle() { QCoreApplication::processEvents(); }

  PressRecorder accessibility;
  fake::FakeScreens screens;
  Screens* panelScreens = &screens;  // the panel is made at the first open
  QtFindPanel* panel = nullptr;
  std::unique_ptr<FindController> controller;
};

}  // namespace tarvolen::testing
