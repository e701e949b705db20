/*
 * Tests the hand-off of a suggestion to the settings application, from opening the pane to making
 * a hit in it current. Each test starts in an open session, sets up windows, processes and search
 * answers, calls openSettingsEntry() and then moves the fake clock, so the sizes of the advances
 * matter. The sequence is: the pane opens and the query changes, the window is checked for every
 * 0.15 s, settings is activated, the panel comes back 0.25 s later, and the scan after that looks
 * for a hit until settingsFocusDeadline(). Typing or closing ends the hand-off.
 */
#include <gtest/gtest.h>

#include "tests/search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

constexpr ProcessID kSettingsPid = 500;
const Rect kSettingsWindow(100, 100, 700, 500);

class SettingsHandoffTest : public SearchTest {
 protected:
  // The scan that open() starts is finished here, so tests begin from a settled session.
  void SetUp() override {
    fc().open();
    finishScan();
  }
  // Without a window the process is running but the window check cannot succeed. With one, the
  // settings window is listed before the editor's, which puts it in front.
  void runSettings(bool withWindow) {
    workspace.running.push_back(
        {kSettingsPid, FindController::settingsBundleIdentifier, "", "", "Sistem Ayarları"});
    if (withWindow)
      windowServer.setWindows({fake::FakeWindowServer::window(kSettingsPid, kSettingsWindow),
                               fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
  }
  // Counts only this process, because close() also records an activation, that of the previous
  // application.
  int settingsActivations() const {
    int n = 0;
    for (auto& app : workspace.activations)
      if (app.pid == kSettingsPid) ++n;
    return n;
  }
  // The control search finds element `id` in the pane of process `pid`; the walks never reach it,
  // and a hit stands for every node of it.
  void paneControl(int id, ProcessID pid, Rect frame) {
    AXNode control = node(id, pid);
    control.frame = frame;
    control.clip = control.windowFrame = kSettingsWindow;
    reader.controlsByPid[pid] = control;
    // The matcher ignores the query and goes by element alone, so a hit proves that the control
    // was among the nodes, not that its text matched.
    reader.matcher = [id](const FoldedQuery&, const std::vector<AXNode>& nodes) {
      std::vector<Match> hits;
      for (const auto& n : nodes)
        if (n.element == element(id))
          hits.push_back(axHit(n.frame, id, false, false, n.pid, n.windowFrame));
      return hits;
    };
  }
  // Whether a hit is off screen is the caller's word, not worked out from the rectangle: Rect(200,
  // 150, 40, 10) lies inside the window and one test still marks it off screen.
  Match settingsHit(Rect rect, int elementId, bool offscreen = false) {
    return axHit(rect, elementId, !offscreen, offscreen, kSettingsPid, kSettingsWindow);
  }
};

TEST_F(SettingsHandoffTest, TabAndShiftTabMoveThroughTheSuggestions) {
  // There are no suggestions yet, so the move beeps. The count is still 1 at the end, which shows
  // that running off either end of a real list is silent.
  fc().moveSettingsSelection(+1);
  EXPECT_EQ(sound.beeps, 1);

  settings.entriesByQuery["ekran"] = {settingsEntry("a"), settingsEntry("b"), settingsEntry("c"),
                                      settingsEntry("d")};
  search("ekran");
  // With four suggestions the selection goes round five states, none and 0 to 3. Stepping on from
  // 3 or back from 0 selects none, and from none +1 enters at 0 and -1 at 3.
  struct Case {
    std::optional<std::size_t> from;
    int direction;
    std::optional<std::size_t> to;
  } cases[] = {{std::nullopt, +1, 0},
               {std::nullopt, -1, 3},
               {3, +1, std::nullopt},
               {0, -1, std::nullopt},
               {1, +1, 2},
               {2, -1, 1}};
  // Each case first steps forward to its start, which the cycle reaches from wherever the case
  // before it ended.
  for (const auto& c : cases) {
    while (fc().selectedSettingsHit() != c.from) fc().moveSettingsSelection(+1);
    fc().moveSettingsSelection(c.direction);
    EXPECT_EQ(fc().selectedSettingsHit(), c.to);
  }
  EXPECT_EQ(sound.beeps, 1);
}

TEST_F(SettingsHandoffTest, OpeningAnEntryHidesSuggestionsUntilTheUserTypes) {
  settings.entriesByQuery["gece"] = {settingsEntry("Gece Vardiyası")};
  search("gece");
  fc().moveSettingsSelection(+1);
  fc().openSelectedSettingsHit();
  EXPECT_EQ(workspace.openedURLs,
            std::vector<std::string>{"x-apple.systempreferences:com.apple.Displays"});
  EXPECT_EQ(fc().query(), "Gece Vardiyası");
  EXPECT_EQ(fc().followUpQuery(), std::nullopt);
  EXPECT_TRUE(fc().hidesSettingsHits());
  EXPECT_TRUE(fc().settingsHits().empty());
  EXPECT_EQ(panel->heights.back(), 0);
  EXPECT_EQ(fc().selectedSettingsHit(), std::nullopt);
  // A plain entry gives the pane 6 s to show a hit; pressing a sheet's button later starts a new
  // limit of 8 s.
  EXPECT_DOUBLE_EQ(*fc().settingsFocusDeadline(), runtime.now() + 6);

  // The key is the folded form of the new query. A look-up would now find an entry, so an empty
  // list proves that none was made.
  settings.entriesByQuery["gece vardiyasi"] = {settingsEntry("Gece Vardiyası")};
  runtime.advance(0.1);
  EXPECT_TRUE(fc().settingsHits().empty());  // no look-up while the hand-off runs
  search("gece");
  EXPECT_EQ(fc().settingsHits().size(), 1u);
}

TEST_F(SettingsHandoffTest, EntryInASheetSearchesForItsButtonFirst) {
  fc().openSettingsEntry(
      settingsEntry("Renk filtreleri", "com.apple.Accessibility-Settings", "Seçenekler…"));
  // The button's title is searched for first, since the entry itself is behind that button; the
  // entry's text waits in followUpQuery() until the button has been pressed.
  EXPECT_EQ(fc().query(), "Seçenekler…");
  EXPECT_EQ(fc().followUpQuery(), "Renk filtreleri");
  EXPECT_TRUE(fc().hidesSettingsHits());
}

TEST_F(SettingsHandoffTest, PaneIdentifierThatCannotFormAURLDoesNothing) {
  fc().setQuery("gece");
  // The identifier becomes part of a URL or a command's argument, so URL delimiters, spaces,
  // non-ASCII letters and a leading dot or hyphen are refused; a program could take "-v" for an
  // option. The refusal comes before any state changes, so the query, the hiding flag and the
  // deadline stay as they were.
  for (const char* paneID : {"", "com.apple.Displays?x=1", "a b", "../etc", "x:y", "com/apple",
                             "com.apple.Dısplays", "-v", "--gapplication-service", ".hidden"}) {
    fc().openSettingsEntry(settingsEntry("Gece Vardiyası", paneID));
    EXPECT_TRUE(workspace.openedURLs.empty()) << paneID;
    EXPECT_EQ(fc().query(), "gece") << paneID;
    EXPECT_FALSE(fc().hidesSettingsHits()) << paneID;
    EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt) << paneID;
  }
}

TEST_F(SettingsHandoffTest, PaneTheWorkspaceDoesNotKnowDoesNothing) {
  // Only "display" is known, and the entry asks for "printers". The pane must be resolved before
  // the query is touched, or "gece" would be lost for nothing.
  workspace.paneLaunches["display"] = {{}, {"gnome-control-center", "display"}, "linux.gcc"};
  fc().setQuery("gece");
  fc().openSettingsEntry(settingsEntry("Gece Işığı", "printers"));
  EXPECT_TRUE(workspace.spawned.empty());
  EXPECT_EQ(fc().query(), "gece");
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
}

TEST_F(SettingsHandoffTest, SpawnedPaneIsWaitedForByItsApplicationAndItsHitMadeCurrent) {
  const std::vector<std::string> command = {"gnome-control-center", "display"};
  // This launch has no URL, only a command and the identifier of the application to wait for,
  // which here differs from settingsBundleIdentifier.
  workspace.paneLaunches["display"] = {{}, command, "linux.gnome-control-center"};
  // The same program without a window here (another display's), and another program, do not count.
  workspace.running.push_back({kSettingsPid - 1, "linux.gnome-control-center", "", "", "Ayarlar"});
  workspace.running.push_back({kSettingsPid + 1, "linux.other", "", "", "Başka"});
  workspace.running.push_back({kSettingsPid, "linux.gnome-control-center", "", "", "Ayarlar"});
  const Rect otherWindow(1200, 0, 400, 300);
  windowServer.setWindows({fake::FakeWindowServer::window(kSettingsPid + 1, otherWindow),
                           fake::FakeWindowServer::window(kSettingsPid, kSettingsWindow),
                           fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
  // The first hit belongs to another program. Being current by default would give index 0, so
  // index 1 shows that the hit was picked by its process.
  answer("gece isigi",
         {axHit(Rect(1210, 10, 40, 10), 1, true, false, kSettingsPid + 1, otherWindow),
          settingsHit(Rect(300, 200, 60, 14), 2)});
  fc().openSettingsEntry(settingsEntry("Gece Işığı", "display"));
  EXPECT_EQ(workspace.spawned, std::vector<std::vector<std::string>>{command});
  EXPECT_TRUE(workspace.openedURLs.empty());
  // Just past the first window check at 0.15 s, which finds the window and activates its process.
  runtime.advance(0.16);
  ASSERT_EQ(workspace.activations.size(), 1u);
  EXPECT_EQ(workspace.activations[0].pid, kSettingsPid);
  // At 0.56 s the panel is back, since 0.40 s, and the scan that follows has delivered its hits.
  runtime.advance(0.4);
  EXPECT_EQ(fc().currentIndex(), 1u);
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
}

TEST_F(SettingsHandoffTest, ControlFoundInThePaneJoinsEveryScanUntilTheUserTypes) {
  runSettings(true);
  paneControl(7, kSettingsPid, Rect(300, 400, 120, 20));
  fc().openSettingsEntry(settingsEntry("Gece Işığı", "com.apple.Displays"));
  runtime.advance(0.16);
  ASSERT_EQ(reader.controlSearches.size(), 1u);
  EXPECT_EQ(reader.controlSearches[0].pid, kSettingsPid);
  // The control is searched for by the folded text: "Gece Işığı" becomes "gece isigi", with the
  // dotless letters and the accents gone.
  EXPECT_EQ(reader.controlSearches[0].query, "gece isigi");
  runtime.advance(0.3);
  finishScan();  // the scan after the panel's return
  ASSERT_TRUE(fc().currentIndex());
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(7));
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
  // The walks do not reach the control, so it has to be added to the nodes of each new scan;
  // otherwise the hit would vanish at the first refresh.
  for (int scan = 0; scan < 2; ++scan) {
    runtime.advance(fc().refreshInterval());
    finishScan();
    ASSERT_EQ(fc().matches().size(), 1u) << scan;
    EXPECT_EQ(fc().matches()[0].element, element(7));
  }

  // These are the same words once folded, but typing them still ends the hand-off and drops the
  // control.
  search("gece ışığı");
  auto walks = reader.walks.size();
  runtime.advance(fc().refreshInterval());
  finishScan();
  // Shows that a new scan really ran. As the matcher ignores the query, no matches then means that
  // the control is no longer among the nodes.
  ASSERT_GT(reader.walks.size(), walks);
  EXPECT_TRUE(fc().matches().empty());
}

// XFCE starts a dialog per launch: one opened again is a new process whose window comes in front of
// the first one's, and it is the one to search.
TEST_F(SettingsHandoffTest, ControlIsLookedForInTheProcessWhoseWindowIsInFront) {
  constexpr ProcessID kNewPid = kSettingsPid + 7;
  runSettings(true);
  fc().openSettingsEntry(settingsEntry("Çift Tıklama", "com.apple.Mouse"));
  runtime.advance(0.16);
  ASSERT_EQ(reader.controlSearches.size(), 1u);
  EXPECT_EQ(reader.controlSearches[0].pid, kSettingsPid);

  // The copy has the same identifier under a new pid, so only the order of the windows tells the
  // two processes apart.
  workspace.running.push_back(workspace.running.back());
  workspace.running.back().pid = kNewPid;
  windowServer.setWindows({fake::FakeWindowServer::window(kNewPid, kSettingsWindow),
                           fake::FakeWindowServer::window(kSettingsPid, kSettingsWindow),
                           fake::FakeWindowServer::window(kEditorPid, kEditorWindow)});
  paneControl(9, kNewPid, Rect(300, 400, 90, 20));
  runtime.advance(0.3);
  finishScan();  // no hit in the pane yet: the control is looked for again
  ASSERT_GE(reader.controlSearches.size(), 2u);
  EXPECT_EQ(reader.controlSearches.back().pid, kNewPid);
  // The control found by that search is among the nodes of the next scan, where it can become
  // current.
  runtime.advance(fc().refreshInterval());
  finishScan();
  ASSERT_TRUE(fc().currentIndex());
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(9));
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].pid, kNewPid);
}

TEST_F(SettingsHandoffTest, EnglishEntryIsLookedForAsThePaneShowsIt) {
  // The entry is replaced by the one the pane shows before anything is searched for, so both the
  // query and the control search use the shown text.
  settings.shownByText["Night Light"] = settingsEntry("Gece Işığı");
  runSettings(true);
  reader.controlsByPid[kSettingsPid] = node(7, kSettingsPid);
  fc().setQuery("night light");
  fc().openSettingsEntry(settingsEntry("Night Light"));
  EXPECT_EQ(fc().query(), "Gece Işığı");
  runtime.advance(0.16);
  ASSERT_EQ(reader.controlSearches.size(), 1u);
  EXPECT_EQ(reader.controlSearches[0].query, "gece isigi");
}

TEST_F(SettingsHandoffTest, PaneIsNeverSearchedForNothing) {
  // The query comes from `segments`, not from `text`: the longest piece with more than punctuation
  // in it, so "Pil" wins over the longer piece of dashes. When no piece is left it is the pane's
  // name, even though `text` is "Güç".
  struct Case {
    std::vector<std::string> segments;
    std::string text;
    std::string expected;
  } cases[] = {
      {{"Pil", " — … — "}, "Pil %@", "Pil"},  // the longest piece is all punctuation
      {{"…", "!"}, "Güç", "Ekranlar"},        // nothing but the pane's name is left
      {{"Parlaklık"}, "Parlaklık", "Parlaklık"},
  };
  for (const auto& c : cases) {
    SettingsEntry entry = settingsEntry(c.text);
    entry.segments = c.segments;
    fc().openSettingsEntry(entry);
    EXPECT_EQ(fc().query(), c.expected) << c.text;
  }
}

TEST_F(SettingsHandoffTest, PanelReturnsAbout400msAfterOpeningWhenTheWindowIsThere) {
  runSettings(true);
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  // The advances stop on either side of each step: 0.14 and 0.16 s around the first check at 0.15,
  // then 0.39 and 0.41 s around the panel's return at 0.40.
  runtime.advance(0.14);
  EXPECT_EQ(settingsActivations(), 0);
  runtime.advance(0.02);
  EXPECT_EQ(settingsActivations(), 1);
  runtime.advance(0.23);
  EXPECT_EQ(panel->bringsToFront, 0);
  // Opening the session has already activated this program, so the return is measured against the
  // count taken here.
  auto selfActivations = workspace.selfActivations;
  runtime.advance(0.02);
  EXPECT_EQ(panel->bringsToFront, 1);
  EXPECT_EQ(workspace.selfActivations, selfActivations + 1);
}

TEST_F(SettingsHandoffTest, WaitForTheWindowGivesUpAtThe28thCheck) {
  runSettings(false);
  screenReader.immediateLines.reset();
  fc().requestScan();  // keeps a scan in flight so that only the checks ask for windows
  auto requests = windowServer.requests.size();
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  // Checks fall at multiples of 0.15 s, so the 27th is at 4.05 s and the 28th at 4.20 s. This
  // stops at 4.19 s, between the two.
  runtime.advance(28 * 0.15 - 0.01);
  EXPECT_EQ(windowServer.requests.size(), requests + 27);
  EXPECT_EQ(settingsActivations(), 0);
  runtime.advance(0.02);
  EXPECT_EQ(windowServer.requests.size(), requests + 28);
  EXPECT_EQ(settingsActivations(), 1);  // activated anyway
  // Activation came at 4.20 s, so the panel is due at 4.45 s: not yet at 4.41, but back at 4.51.
  runtime.advance(0.2);
  EXPECT_EQ(panel->bringsToFront, 0);
  runtime.advance(0.1);
  EXPECT_EQ(panel->bringsToFront, 1);
  // Giving up is final, so no further window request follows.
  runtime.advance(2);
  EXPECT_EQ(windowServer.requests.size(), requests + 28);
}

TEST_F(SettingsHandoffTest, ClosingCancelsTheRestOfTheSequence) {
  runSettings(true);
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  fc().close();
  // Five seconds go past the last possible check at 4.20 s, so a step left in the queue would have
  // shown itself.
  runtime.advance(5);
  EXPECT_EQ(settingsActivations(), 0);
  EXPECT_EQ(panel->bringsToFront, 0);
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);

  fc().open();
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  // 0.2 s lies after the activation at 0.15 s and before the panel's return at 0.40 s, so this
  // close() has to cancel the second half of the sequence.
  runtime.advance(0.2);
  ASSERT_EQ(settingsActivations(), 1);
  fc().close();  // between the window check and the return to the panel
  runtime.advance(1);
  EXPECT_EQ(panel->bringsToFront, 0);
}

TEST_F(SettingsHandoffTest, FirstHitInSettingsBecomesCurrentBeforeTheDeadline) {
  runSettings(true);
  // A label of a page the pane does not show has an empty box and is passed over.
  answer("gece vardiyasi",
         {axHit(Rect(10, 10, 40, 10), 1), settingsHit(Rect(150, 120, 0, 0), 3, true),
          settingsHit(Rect(200, 2000, 40, 10), 2, true)});
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  // Still before the first window check, so the first hit is current by default although it is
  // outside settings.
  runtime.advance(0.1);
  EXPECT_EQ(fc().currentIndex(), 0u);  // the window list has no System Settings window yet
  ASSERT_TRUE(fc().settingsFocusDeadline());
  runtime.advance(0.4);  // the rescan after the panel's return lists it
  ASSERT_TRUE(fc().currentIndex());
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(2));
  EXPECT_TRUE(fc().settingsFocusDeadline());  // a hit on screen may yet take its place
  runtime.runUntilIdle();
  EXPECT_EQ(reader.scrolled, std::vector<AXElement>{element(2)});  // it was off screen, once
}

TEST_F(SettingsHandoffTest, OnlyHitAlreadyCurrentIsStillScrolledToOnce) {
  runSettings(true);
  // With only the settings window listed, its hit is the sole match and is current by default at
  // index 0. The scroll therefore cannot depend on the current index changing.
  windowServer.setWindows({fake::FakeWindowServer::window(kSettingsPid, kSettingsWindow)});
  answer("gece vardiyasi", {settingsHit(Rect(200, 2000, 40, 10), 2, true)});
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  runtime.advance(0.5);
  // Further passes before the deadline pick the same hit again; each would scroll the pane once
  // more if the earlier scroll were not remembered.
  for (int pass = 0; pass < 3; ++pass) {
    fc().performSearch();
    runtime.runUntilIdle();
  }
  EXPECT_EQ(fc().currentIndex(), 0u);
  EXPECT_EQ(reader.scrolled, std::vector<AXElement>{element(2)});
}

TEST_F(SettingsHandoffTest, HitOnScreenInSettingsGoesBeforeOneToScrollTo) {
  runSettings(true);
  // The hit marked off screen comes first in the list, yet the second one wins. A hit on screen
  // settles the choice, so the deadline is cleared and nothing is scrolled.
  answer("gece vardiyasi",
         {settingsHit(Rect(200, 150, 40, 10), 2, true), settingsHit(Rect(200, 300, 40, 10), 3)});
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  runtime.advance(0.5);
  ASSERT_TRUE(fc().currentIndex());
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(3));
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
  runtime.runUntilIdle();
  EXPECT_TRUE(reader.scrolled.empty());
}

// GNOME Settings: the labels of the night-light page the display pane hides come before the shown
// one, and a pass started before the shown one was chosen arrives after it.
TEST_F(SettingsHandoffTest, HiddenPageLabelCurrentByDefaultGivesWayToTheShownOne) {
  runSettings(true);
  // The empty size marks a label of a page not shown. Such a hit may be current by default but
  // does not settle the hand-off, so the deadline stays.
  const Match hidden = settingsHit(Rect(750, 225, 0, 0), 3, true);
  const Match shown = settingsHit(Rect(236, 549, 458, 19), 2);
  answer("gece isigi", {hidden});
  fc().openSettingsEntry(settingsEntry("Gece Işığı"));
  runtime.advance(0.5);
  ASSERT_EQ(fc().matches().size(), 1u);
  EXPECT_EQ(fc().currentIndex(), 0u);  // the only hit, current by default
  ASSERT_TRUE(fc().settingsFocusDeadline());

  answer("gece isigi", {hidden, shown});
  fc().performSearch();
  fc().performSearch();  // queued behind the first, before it lands
  runtime.runUntilIdle();
  ASSERT_TRUE(fc().currentIndex());
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(2));
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
  // A later scan must keep the chosen hit and not fall back to the hidden label, which still comes
  // first.
  runtime.advance(fc().refreshInterval());
  finishScan();
  EXPECT_EQ(fc().matches()[*fc().currentIndex()].element, element(2));
  // The highlight overlay has to be given the same index as the controller holds, or it would mark
  // another hit.
  EXPECT_EQ(overlay->updates.back().currentIndex, fc().currentIndex());
  EXPECT_TRUE(reader.scrolled.empty());
}

TEST_F(SettingsHandoffTest, DeadlineIsDroppedByThePassAfterIt) {
  runSettings(true);
  fc().openSettingsEntry(settingsEntry("Gece Vardiyası"));
  runtime.advance(1);
  EXPECT_TRUE(fc().settingsFocusDeadline());  // no hit in System Settings yet: it stays
  // 6.1 s have passed since the entry was opened, just over the 6 s limit, before the first hit in
  // settings turns up.
  runtime.advance(5.1);
  answer("gece vardiyasi", {settingsHit(Rect(200, 2000, 40, 10), 2, true)});
  fc().performSearch();
  runtime.runUntilIdle();
  EXPECT_EQ(fc().settingsFocusDeadline(), std::nullopt);
  EXPECT_EQ(fc().currentIndex(), 0u);
  runtime.runUntilIdle();
  EXPECT_TRUE(reader.scrolled.empty());  // made current by the pass, not selected by the focus step
}

TEST_F(SettingsHandoffTest, PressingTheButtonHitOpensTheSheetAndSearchesForTheEntry) {
  runSettings(true);
  answer("secenekler…", {settingsHit(Rect(200, 200, 80, 20), 9)});
  fc().openSettingsEntry(
      settingsEntry("Renk filtreleri", "com.apple.Accessibility-Settings", "Seçenekler…"));
  runtime.advance(0.5);
  ASSERT_EQ(fc().currentIndex(), 0u);
  // Without this result the press would count as refused, which is the course the next test takes.
  accessibility.results = {{element(9), AXError::success}};

  fc().pressCurrent();
  EXPECT_TRUE(fc().isOpen());
  EXPECT_EQ(fc().query(), "Renk filtreleri");
  EXPECT_EQ(fc().followUpQuery(), std::nullopt);
  EXPECT_TRUE(fc().hidesSettingsHits());
  // The press starts a new limit of 8 s from now, in place of what was left of the first.
  EXPECT_DOUBLE_EQ(*fc().settingsFocusDeadline(), runtime.now() + 8);
  // Pressing through accessibility is enough; a mouse click as well would press the button twice.
  EXPECT_TRUE(mouse.posted.empty());

  // The reveal in the sheet is asked for 0.6 s after the press: not yet at 0.59 s, but done at
  // 0.61.
  runtime.advance(0.59);
  EXPECT_TRUE(reader.reveals.empty());
  runtime.advance(0.02);
  ASSERT_EQ(reader.reveals.size(), 1u);
  EXPECT_EQ(reader.reveals[0].pid, kSettingsPid);
  EXPECT_EQ(reader.reveals[0].query, "renk filtreleri");
  auto activations = settingsActivations();
  runtime.advance(0.15);
  EXPECT_EQ(settingsActivations(), activations + 1);  // the window checks start again
}

TEST_F(SettingsHandoffTest, RefusedButtonPressFallsBackToClosingAndClicking) {
  runSettings(true);
  answer("secenekler…", {settingsHit(Rect(200, 200, 80, 20), 9)});
  fc().openSettingsEntry(
      settingsEntry("Renk filtreleri", "com.apple.Accessibility-Settings", "Seçenekler…"));
  runtime.advance(0.5);
  ASSERT_EQ(fc().currentIndex(), 0u);
  // No result is set for this element, so the follow-up press fails. pressCurrent() then does what
  // it does for any hit: it closes the session, tries accessibility again and ends with two mouse
  // events.
  fc().pressCurrent();
  EXPECT_FALSE(fc().isOpen());
  EXPECT_EQ(accessibility.actions.size(), 2u);  // the follow-up press, then the ordinary one
  EXPECT_EQ(mouse.posted.size(), 2u);
  runtime.advance(1);
  // The follow-up went with the session, so nothing is looked for in a sheet that did not open.
  EXPECT_TRUE(reader.reveals.empty());
}

}  // namespace
}  // namespace tarvolen::testing
