#include <gtest/gtest.h>

#include <algorithm>

#include "accessibility/SettingsControlSearch.h"
#include "backends/fake/FakeAccessibility.h"
#include "backends/fake/ManualRuntime.h"

namespace tarvolen {
namespace {

using fake::FakeElement;

// A settings window whose pane holds its night-light label in a scroll area, with copies of the
// text where no control can be pointed at.
class SettingsControlSearchTest : public ::testing::Test {
 protected:
  std::optional<AXNode> find(const std::string& text, double budget = 3) {
    return findSettingsControl(ax, rt.clock(), kPid, foldQuery(text), budget);
  }

  static constexpr ProcessID kPid = 55;
  const Rect windowFrame{100, 100, 900, 600};
  fake::ManualRuntime rt;
  fake::FakeAccessibility ax{rt.clock()};
  FakeElement& app = ax.addApplication(kPid);
  FakeElement& window = app.addWindow(windowFrame);
  FakeElement& hiddenPage =
      window.add("AXGroup").set("AXHidden", true).frame(Rect(100, 100, 900, 600));
  FakeElement& emptyPage = window.add("AXGroup").frame(Rect(375, 100, 0, 0));
  FakeElement& scroll = window.add("AXScrollArea").frame(Rect(375, 150, 600, 300));
  FakeElement& label = scroll.add("AXGroup").add("AXStaticText").frame(Rect(400, 420, 300, 60));
};

TEST_F(SettingsControlSearchTest, FindsTheLabelThatCanBeShownAsTheWalkWouldMakeIt) {
  hiddenPage.add("AXStaticText").value("Gece Işığı").frame(Rect(120, 120, 80, 20));
  emptyPage.add("AXStaticText").value("Gece Işığı").frame(Rect(375, 100, 80, 20));
  window.add("AXStaticText").value("Gece Işığı");  // no box at all
  window.add("AXSecureTextField").value("gece isigi").frame(Rect(120, 650, 80, 20));
  label.title("Gece Işığı");

  auto node = find("gece ışığı");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->element, label.handle());
  EXPECT_EQ(node->pid, kPid);
  EXPECT_EQ(node->labels, std::vector<std::string>{"Gece Işığı"});
  EXPECT_EQ(node->frame, Rect(400, 420, 300, 60));
  EXPECT_EQ(node->clip, Rect(375, 150, 600, 300));  // the scroll area's part of the window
  EXPECT_EQ(node->windowFrame, windowFrame);
  ASSERT_TRUE(node->foldedLabels.size() == 1 && node->foldedLabels[0]);
  EXPECT_EQ(ax.messagingTimeout(app.handle()), 0.5);
}

TEST_F(SettingsControlSearchTest, FindsTheLabelInsideARowNamedAfterIt) {
  // GTK names a list row after its label; the row is taller than the text.
  FakeElement& row = scroll.add("AXRow").title("Gece Işığı").frame(Rect(380, 400, 580, 50));
  FakeElement& rowLabel =
      row.add("AXGroup").add("AXStaticText").title("Gece Işığı").frame(Rect(390, 415, 300, 19));
  row.add("AXStaticText").title("Kapalı").frame(Rect(860, 415, 40, 19));

  auto node = find("gece ışığı");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->element, rowLabel.handle());
  EXPECT_EQ(node->frame, Rect(390, 415, 300, 19));

  // A row whose text is nowhere inside it is the control itself.
  rowLabel.title("Başka");
  node = find("gece ışığı");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->element, row.handle());
}

TEST_F(SettingsControlSearchTest, GivesUpBelowTwentyFourLevelsAndAtItsTimeBudget) {
  FakeElement* level = &window;
  for (int depth = 1; depth <= 25; ++depth) {
    level = &level->add("AXGroup").frame(Rect(120, 120, 500, 300));
    level->title("seviye " + std::to_string(depth));
  }
  EXPECT_TRUE(find("seviye 24"));
  EXPECT_FALSE(find("seviye 25"));

  // A page that answers only after a time-out uses up a short budget before the label is reached.
  label.value("Gece Işığı");
  hiddenPage.timeOut(kAXRoleAttribute);
  EXPECT_FALSE(find("gece", 0.1));
  EXPECT_TRUE(find("gece", 3));
  EXPECT_FALSE(find("yok"));
}

// A GTK 3 notebook of a settings dialog: the tabs stay on screen; below the tabs of the pages not
// shown everything is hidden. Picking a tab shows its page and hides the others.
class NotebookSearchTest : public SettingsControlSearchTest {
 protected:
  FakeElement& addTab(const std::string& name, const Rect& tabFrame, bool shown = true) {
    FakeElement& tab = notebook.add("AXGroup").title(name).frame(tabFrame);
    if (!shown) tab.set("AXHidden", true);
    pages.push_back(&tab.add("AXGroup").frame(Rect(120, 160, 500, 300)));
    pages.back()->set("AXHidden", pages.size() != 1);
    return tab;
  }

  void SetUp() override {
    notebook.onWrite(kAXSelectedRowsAttribute, [this](FakeElement&, const AXValue& value) {
      const AXArray* tabs = value.array();
      if (!tabs || tabs->size() != 1 || !(*tabs)[0].element()) return AXError::illegalArgument;
      for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i]->set("AXHidden", *(*tabs)[0].element() != this->tabs[i]->handle());
      return AXError::success;
    });
    tabs.push_back(&addTab("Aygıtlar", Rect(120, 120, 60, 30)));
    tabs.push_back(&addTab("Davranış", Rect(190, 120, 60, 30)));
    tabs.push_back(&addTab("Dokunmatik", Rect(260, 120, 60, 30), false));
    pages[0]
        ->add("AXCheckBox")
        .title("Tekerlek yönünü tersine çevir")
        .frame(Rect(130, 170, 200, 23));
    pages[1]->add("AXGroup").title("Çift Tıklama").frame(Rect(130, 170, 200, 100));
    threshold = &pages[1]->add("AXStaticText").value("Eşik:").frame(Rect(130, 280, 60, 19));
    pages[2]->add("AXCheckBox").title("Yazarken dokunmatiği kapat").frame(Rect(130, 170, 200, 23));
  }

  std::size_t tabPicks() const {
    return static_cast<std::size_t>(
        std::count_if(ax.writes().begin(), ax.writes().end(),
                      [](const auto& w) { return w.attribute == kAXSelectedRowsAttribute; }));
  }

  bool isHiddenPage(std::size_t i) {
    AXValue value = ax.copyAttribute(pages[i]->handle(), "AXHidden");
    const bool* hidden = value.boolean();
    return hidden && *hidden;
  }

  FakeElement& notebook = window.add("AXTabGroup").frame(Rect(110, 110, 600, 400));
  std::vector<FakeElement*> tabs, pages;
  FakeElement* threshold = nullptr;
};

TEST_F(NotebookSearchTest, PicksTheTabOfThePageNotShownThatHoldsTheControl) {
  struct Case {
    const char* query;
    bool found;
    std::size_t picks;  // of a tab, over both searches
    bool behaviourShown;
  };
  // The shown page needs no pick; a hidden page's control is found once its tab is picked, and
  // found again without another pick; a page whose tab is hidden too cannot be shown.
  for (const Case& c : {Case{"tekerlek yön", true, 0, false}, Case{"eşik", true, 1, true},
                        Case{"dokunmatiği kapat", false, 0, false}, Case{"yok", false, 0, false}}) {
    SCOPED_TRACE(c.query);
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i]->set("AXHidden", i != 0);
    ax.clearRecords();
    auto first = find(c.query);
    auto again = find(c.query);
    EXPECT_EQ(bool(first), c.found);
    EXPECT_EQ(bool(again), c.found);
    EXPECT_EQ(tabPicks(), c.picks);
    EXPECT_EQ(!isHiddenPage(1), c.behaviourShown);
  }
  pages[1]->set("AXHidden", true);
  auto node = find("eşik");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->element, threshold->handle());
  EXPECT_EQ(node->frame, Rect(130, 280, 60, 19));
}

}  // namespace
}  // namespace tarvolen
