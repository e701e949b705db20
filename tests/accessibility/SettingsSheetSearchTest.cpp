/*
 * Runs the search for a text in a settings sheet against a fake accessibility tree on a manual
 * clock. The fixture builds application, window, sheet, sidebar and detail pane; a test arranges
 * the tree, calls reveal() and then reads the fake's log of writes, which tells the rows selected
 * or expanded and their order. Handlers set with onWrite() let the detail pane change in answer to
 * a write. The log grows across calls, so a test that searches again clears it first. The last two
 * tests call the tree searches directly to pin their depth and order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessibility/AXElementAttributes.h"
#include "accessibility/SettingsSheetSearch.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

using fake::FakeElement;

// A settings window with a sheet: a sidebar outline with four rows and a detail pane.
class SettingsSheetSearchTest : public ::testing::Test {
 protected:
  // Rows are kept as pointers while more are added, so the fake must not move its elements.
  void SetUp() override {
    for (const char* name : {"Genel", "Ağ", "Ses", "Ekran"}) {
      auto& row = sidebar.addRow();
      row.add("AXStaticText").value(name);
      rows.push_back(&row);
    }
  }
  // The search expects a folded query, which ignores case and diacritics: "hos GELDINIZ" finds
  // "Hoş geldiniz".
  bool reveal(const std::string& text) {
    return revealInSettingsSheet(ax, rt.clock(), kPid, foldQuery(text));
  }
  // The rows written to "AXSelectedRows", by index.
  std::vector<int> selections() {
    std::vector<int> out;
    // Fits only searches that write one row at a time: putting back an empty selection would fail
    // the size check, so the test that restores one reads writesOf() itself. After a failed check,
    // `continue` skips the list instead of dereferencing it.
    for (auto& w : ax.writesOf("AXSelectedRows")) {
      EXPECT_EQ(w.element, sidebar.handle());
      auto* list = w.value.array();
      EXPECT_TRUE(list && list->size() == 1);
      if (!list || list->empty()) continue;
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (*(*list)[0].element() == rows[i]->handle()) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  // The pairs follow the order of the writes, not that of `known`. Writes to rows outside `known`
  // are dropped without a failure.
  std::vector<std::pair<FakeElement*, bool>> disclosures(const std::vector<FakeElement*>& known) {
    std::vector<std::pair<FakeElement*, bool>> out;
    for (auto& w : ax.writesOf("AXDisclosing"))
      for (auto* e : known)
        if (w.element == e->handle()) out.emplace_back(e, *w.value.boolean());
    return out;
  }

  static constexpr ProcessID kPid = 77;
  // The fake below takes its clock from this member, and the elements come from the fake, so the
  // order of declaration matters.
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  FakeElement& app = ax.addApplication(kPid);
  FakeElement& window = app.addWindow(Rect(0, 0, 900, 700));
  FakeElement& sheet = window.add("AXSheet");
  FakeElement& sidebar = sheet.add("AXSplitGroup").add("AXOutline");
  FakeElement& detail = sheet.add("AXGroup");
  FakeElement& detailText = detail.add("AXStaticText").value("Hoş geldiniz");
  std::vector<FakeElement*> rows;
};

TEST_F(SettingsSheetSearchTest, WithoutASheetGivesUpAtOnce) {
  // The text asked for stays in the window, so a false result comes from the missing sheet.
  sheet.set("AXRole", "AXGroup");
  window.add("AXGroup").add("AXSheet");  // a sheet must be a direct child of a window
  EXPECT_FALSE(reveal("Hoş geldiniz"));
  EXPECT_TRUE(ax.writes().empty());
}

TEST_F(SettingsSheetSearchTest, TextAlreadyInTheSheetSelectsNothing) {
  EXPECT_TRUE(reveal("hos GELDINIZ"));
  EXPECT_TRUE(selections().empty());
  // The timeout is set on the application element even when the first look finds the text.
  EXPECT_EQ(ax.messagingTimeout(app.handle()), 0.5);
}

TEST_F(SettingsSheetSearchTest, TextOnlyInTheSidebarIsNeverFound) {
  TimePoint start = rt.now();
  // "Ses" is the label of the third row. The sidebar is left out of the text search; otherwise the
  // first look would succeed and no row would be tried.
  EXPECT_FALSE(reveal("Ses"));
  EXPECT_EQ(selections(), (std::vector<int>{0, 1, 2, 3}));
  // Each row tried in vain costs 6 × 0.05 = 0.3 s of clock time, so four rows make 1.2 s.
  EXPECT_NEAR(rt.now() - start, 4 * 6 * 0.05, 1e-9);
}

TEST_F(SettingsSheetSearchTest, SearchInVainRestoresTheSelectionItFound) {
  struct Case {
    const char* name;
    std::optional<AXArray> before;  // none: the list does not tell its selection
  };
  const Case cases[] = {{"second row chosen", AXArray{rows[1]->handle()}},
                        {"nothing chosen", AXArray{}},
                        {"selection unreadable", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ax.clearRecords();
    if (c.before)
      sidebar.set("AXSelectedRows", *c.before);
    else
      sidebar.unset("AXSelectedRows");
    EXPECT_FALSE(reveal("Ses"));
    auto writes = ax.writesOf("AXSelectedRows");
    // A selection that could be read gives four tries and one write to put it back, even when it
    // was empty. One that could not be read leaves nothing to restore: four writes, and the last
    // row stays selected.
    ASSERT_EQ(writes.size(), c.before ? 5u : 4u);
    EXPECT_EQ(sidebar.attribute("AXSelectedRows"),
              c.before ? AXValue(*c.before) : AXValue(AXArray{rows[3]->handle()}));
  }
  // Found after the third row: that row stays, nothing is put back.
  sidebar.set("AXSelectedRows", AXArray{rows[1]->handle()});
  // The handler stores the list itself, as the check at the end reads the attribute back.
  sidebar.onWrite("AXSelectedRows", [&](FakeElement& s, const AXValue& v) {
    s.set("AXSelectedRows", v);
    detailText.value(*(*v.array())[0].element() == rows[2]->handle() ? "Çıkış aygıtı" : "Başka");
    return AXError::success;
  });
  ax.clearRecords();
  EXPECT_TRUE(reveal("çıkış"));
  EXPECT_EQ(sidebar.attribute("AXSelectedRows"), AXValue(AXArray{rows[2]->handle()}));
}

TEST_F(SettingsSheetSearchTest, SelectsRowsUntilTheTextShowsAndLeavesThatRowSelected) {
  sidebar.onWrite("AXSelectedRows", [&](FakeElement& s, const AXValue& v) {
    s.set("AXSelectedRows", v);
    bool third = (*v.array())[0].element() && *(*v.array())[0].element() == rows[2]->handle();
    detailText.value(third ? "Çıkış aygıtı" : "Başka");
    return AXError::success;
  });
  EXPECT_TRUE(reveal("çıkış"));
  // The fourth row is missing because the search stops at the first row that shows the text.
  EXPECT_EQ(selections(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sidebar.attribute("AXSelectedRows"), AXValue(AXArray{rows[2]->handle()}));
}

TEST_F(SettingsSheetSearchTest, ExpandsCollapsedRowsOfOtherOutlinesAndCollapsesThemInVain) {
  auto& other = detail.add("AXOutline");
  auto& hiding = other.addRow().disclosing(false);
  auto& hiddenText = hiding.add("AXStaticText");
  hiding.onWrite("AXDisclosing", [&](FakeElement& row, const AXValue& v) {
    row.set("AXDisclosing", v);
    if (*v.boolean()) hiddenText.value("Gizli ayar");
    return AXError::success;
  });
  auto& empty = other.addRow().disclosing(false);
  auto& open = other.addRow().disclosing(true);
  auto& refusing = other.addRow().disclosing(false);
  refusing.onWrite("AXDisclosing", [](FakeElement&, const AXValue&) { return AXError::failure; });
  const std::vector<FakeElement*> known = {&hiding, &empty, &open, &refusing};

  EXPECT_TRUE(reveal("gizli"));
  EXPECT_TRUE(selections().empty());
  // All collapsed rows are expanded before the text is looked for again: the first one already
  // shows it, yet the other two are written as well. The open row is left alone, and a hit
  // collapses nothing.
  EXPECT_EQ(disclosures(known), (std::vector<std::pair<FakeElement*, bool>>{
                                    {&hiding, true}, {&empty, true}, {&refusing, true}}));

  ax.clearRecords();
  hiding.disclosing(false);
  empty.disclosing(false);
  hiddenText.unset("AXValue");
  // This handler no longer fills in the text, so the same rows are now expanded in vain.
  hiding.onWrite("AXDisclosing", [](FakeElement& row, const AXValue& v) {
    row.set("AXDisclosing", v);
    return AXError::success;
  });
  EXPECT_FALSE(reveal("gizli"));
  auto writes = disclosures(known);
  // A lower bound, since the search goes on to the sidebar rows and may write again. It also keeps
  // begin() + 5 within the vector.
  ASSERT_GE(writes.size(), 5u);
  // The refused row was never expanded, so it is not collapsed either.
  EXPECT_EQ(
      std::vector(writes.begin(), writes.begin() + 5),
      (std::vector<std::pair<FakeElement*, bool>>{
          {&hiding, true}, {&empty, true}, {&refusing, true}, {&hiding, false}, {&empty, false}}));
}

TEST_F(SettingsSheetSearchTest, TextSearchStopsTwentyFourLevelsDown) {
  FakeElement* level = &detail;  // level 1
  for (int depth = 2; depth <= 30; ++depth) {
    level = &level->add("AXGroup");
    level->title(std::string("seviye ").append(std::to_string(depth)));
  }
  auto query = [](int depth) {
    return foldQuery(std::string("seviye ").append(std::to_string(depth)));
  };
  // The sheet is level 0, so level 24 is the last one read. Two-digit numbers keep the queries
  // apart: "seviye 2" would also match 20 to 29.
  EXPECT_TRUE(containsText(ax, query(24), sheet.handle(), sidebar.handle(), 0));
  EXPECT_FALSE(containsText(ax, query(25), sheet.handle(), sidebar.handle(), 0));
  EXPECT_FALSE(containsText(ax, query(30), sheet.handle(), sidebar.handle(), 0));
  // Nothing excluded: the sidebar's rows count.
  EXPECT_TRUE(containsText(ax, foldQuery("ekran"), sheet.handle(), std::nullopt, 0));
}

TEST_F(SettingsSheetSearchTest, RoleSearchesArePreOrderAndTwelveLevelsDeep) {
  // A table nearer the sheet but later in pre-order than the sidebar does not win.
  sheet.add("AXTable");
  EXPECT_EQ(findFirstWithRole(ax, sheet.handle(), {"AXOutline", "AXTable"}, 0), sidebar.handle());

  // Groups at levels 1 to 11 put the first outline at level 12 and the one nested in it at 13.
  FakeElement* level = &sheet.add("AXGroup");  // level 1
  for (int i = 2; i <= 11; ++i) level = &level->add("AXGroup");
  auto& twelve = level->add("AXOutline");
  auto& thirteen = twelve.add("AXOutline");
  EXPECT_EQ(collectWithRole(ax, copyElements(ax, sheet.handle(), "AXChildren"), {"AXOutline"}, 0),
            (std::vector<AXElement>{sidebar.handle(), twelve.handle()}));

  // A role of its own, since the sidebar's outline comes earlier and would be found first.
  twelve.set("AXRole", "AXBrowser");
  EXPECT_EQ(findFirstWithRole(ax, sheet.handle(), {"AXBrowser"}, 0), twelve.handle());
  twelve.set("AXRole", "AXGroup");
  // The element above it no longer matches, so only the depth can keep this one from being found.
  thirteen.set("AXRole", "AXBrowser");
  EXPECT_EQ(findFirstWithRole(ax, sheet.handle(), {"AXBrowser"}, 0), std::nullopt);
}

}  // namespace
}  // namespace tarvolen
