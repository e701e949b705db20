/*
 * Checks the settings suggestions stacked above the find bar, using the real Qt panel offscreen.
 * Entries planted in the fake settings under a query reach the controller through search(), and
 * the test reads back the rows, the geometry and the URL a click opens. open() has to come first
 * there, since the panel pointer behind window() is null until then. The mask test instead builds
 * a window of its own, whose compositing it can switch.
 */
#include <QTest>

#include "tests/ui/QtPanelFixture.h"
#include "ui/qt/QtFindBar.h"
#include "ui/qt/QtSettingsSuggestions.h"

namespace tarvolen::testing {
namespace {

class QtSettingsSuggestionsTest : public QtPanelTest {
 protected:
  QtSettingsSuggestions& list() { return *window().suggestions(); }
};

TEST_F(QtSettingsSuggestionsTest, RowsAboveTheBarFollowTheHitsAndTheSelection) {
  open();
  const std::string longLabel =
      "Başlangıçta uzun bir ayar adı ki satıra hiç sığmayacak kadar uzun ve sonu Görünür";
  settings.entriesByQuery["ekran"] = {settingsEntry("Gece Vardiyası", "com.apple.Displays"),
                                      settingsEntry("Gece Vardiyası", "com.apple.Battery"),
                                      settingsEntry(longLabel, "com.apple.Sound")};
  search("ekran");
  ASSERT_EQ(fc().settingsHits().size(), 3u);
  ASSERT_EQ(list().rows().size(), 3u);
  EXPECT_FALSE(list().isHidden());

  // The panel grows upwards: bar at the bottom, the list's top at the panel's top.
  QWidget* panelWidget = window().widget();
  // The bar takes 48 of the 220, so its top lies at y = 172 and the list has to fit above that.
  EXPECT_EQ(panelWidget->height(), 220);
  EXPECT_EQ(window().findBar()->geometry(), QRect(0, 220 - 48, 510, 48));
  EXPECT_EQ(list().mapTo(panelWidget, list().listRect().topLeft()).y(), 0);

  auto row = [&](std::size_t i) { return list().rows()[i]; };
  EXPECT_EQ(row(0)->row().paneLine, "Sistem Ayarları › Ekranlar");
  QString shown = row(2)->shownTitle();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Başlangıçta")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("Görünür")) << shown.toStdString();

  EXPECT_FALSE(row(0)->row().isSelected);
  // Nothing is selected yet, so the first step enters at row 0 and the second reaches row 1.
  fc().moveSettingsSelection(1);
  fc().moveSettingsSelection(1);
  settle();
  ASSERT_EQ(fc().selectedSettingsHit(), 1u);
  EXPECT_FALSE(row(0)->row().isSelected);
  EXPECT_TRUE(row(1)->row().isSelected);

  // A click opens the clicked row, not the selected one.
  QTest::mouseClick(row(2), Qt::LeftButton);
  ASSERT_EQ(workspace.openedURLs.size(), 1u);
  EXPECT_EQ(workspace.openedURLs[0], "x-apple.systempreferences:com.apple.Sound");
  settle();
  EXPECT_TRUE(list().isHidden());
  EXPECT_EQ(panelWidget->height(), 48);
}

TEST_F(QtSettingsSuggestionsTest, WithoutACompositorTheWindowIsCutToTheBarAndTheList) {
  Untranslated texts;
  bool composited = false;
  QtPanelWindow shaped(fc(), texts, [&] { return composited; });
  shaped.makeKeyAndOrderFront();
  QRegion mask = shaped.widget()->mask();
  EXPECT_TRUE(mask.contains(QPoint(255, 24)));
  EXPECT_FALSE(mask.contains(QPoint(1, 1))) << "a capsule's corner";

  // The bar keeps the bottom 48 of the 170, from y = 122 down: y = 118 falls just above it, y =
  // 150 inside.
  shaped.setFrame(Rect(0, 0, 510, 170));
  mask = shaped.widget()->mask();
  EXPECT_TRUE(mask.contains(QPoint(255, 60)));    // the list
  EXPECT_FALSE(mask.contains(QPoint(255, 118)));  // between the list and the bar
  EXPECT_TRUE(mask.contains(QPoint(255, 150)));   // the bar

  // The window's callback reads this local by reference; ordering front again applies the new
  // answer, and an empty region means no mask.
  composited = true;
  shaped.makeKeyAndOrderFront();
  EXPECT_TRUE(shaped.widget()->mask().isEmpty());
}

}  // namespace
}  // namespace tarvolen::testing
