/*
 * Drives the find bar through a find session and checks both directions: what the session holds
 * shows in the widgets, and clicks and typing in the widgets change the session. Time and
 * recognition are in the test's hands, so a search moves on only when the runtime is advanced or
 * run and the reader delivers. Widgets are read after settle(), which lets pending changes reach
 * them. Keys are sent to the native window and find their way to the focused field from there.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "tests/ui/QtPanelFixture.h"
#include "ui/qt/QtFindBar.h"
#include "ui/qt/QtSpinner.h"
#include "ui/qt/QtSymbolButton.h"

namespace tarvolen::testing {
namespace {

class QtFindBarTest : public QtPanelTest {
 protected:
  QtFindBar& bar() { return *window().findBar(); }
  // Gives an empty string for a hidden counter, so comparing with QString() checks that no count
  // is on show, even if the label still holds old text.
  QString counter() { return bar().counter()->isHidden() ? QString() : bar().counter()->text(); }
  QWindow* nativeWindow() { return window().widget()->windowHandle(); }
};

TEST_F(QtFindBarTest, ShowsTheCounterSpinnerAndButtonsOfTheSession) {
  // The first scan waits for recognition: no hits yet.
  fc().open();
  runtime.runUntilIdle();
  fc().setQuery("xyz");
  // The query is searched for only after the debounce has passed. Until the reader delivers below,
  // the scan stays open with no hits: spinner on, counter hidden, both buttons off.
  runtime.advance(FindController::searchDebounce);
  settle();
  EXPECT_EQ(bar().queryField()->placeholderText(), QString::fromUtf8("Ekranda Ara"));
  EXPECT_EQ(bar().previousButton()->toolTip(), QString::fromUtf8("Önceki (⇧↑)"));
  EXPECT_EQ(bar().nextButton()->toolTip(), QString::fromUtf8("Sonraki (⇧↓)"));
  ASSERT_TRUE(fc().isScanning());
  EXPECT_FALSE(bar().spinner()->isHidden());
  EXPECT_TRUE(bar().spinner()->isAnimating());
  EXPECT_EQ(counter(), QString());
  EXPECT_FALSE(bar().previousButton()->isEnabled());
  EXPECT_FALSE(bar().nextButton()->isEnabled());

  runtime.runUntilIdle();
  // An empty delivery ends the scan, which turns "nothing yet" into "no results".
  ASSERT_TRUE(screenReader.deliver({}));
  runtime.runUntilIdle();
  settle();
  ASSERT_FALSE(fc().isScanning());
  EXPECT_TRUE(bar().spinner()->isHidden());
  EXPECT_FALSE(bar().spinner()->isAnimating());
  EXPECT_EQ(counter(), QString::fromUtf8("Sonuç yok"));

  search("ab", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2, true, true),
                axHit(Rect(10, 900, 20, 10), 3, true, true)});
  // The index counts from 0 while the counter counts from 1, so 2 shows as 3/3.
  fc().selectMatch(2);
  settle();
  EXPECT_EQ(counter(), QString::fromUtf8("3/3 · 2 görünmüyor"));
  EXPECT_TRUE(bar().previousButton()->isEnabled());
  EXPECT_TRUE(bar().nextButton()->isEnabled());

  // Stepping wraps at both ends: next goes from index 2 to 0, and previous from 0 back to 2.
  QTest::mouseClick(bar().nextButton(), Qt::LeftButton);
  EXPECT_EQ(fc().currentIndex(), 0u);
  QTest::mouseClick(bar().previousButton(), Qt::LeftButton);
  EXPECT_EQ(fc().currentIndex(), 2u);

  search("a");
  EXPECT_EQ(counter(), QString()) << "one letter shows no counter";
}

TEST_F(QtFindBarTest, TypingSetsTheQueryAndTheEchoLeavesTheCaret) {
  open();
  QLineEdit* field = bar().queryField();
  ASSERT_TRUE(field->hasFocus());
  for (char c : std::string("abc")) QTest::keyClick(nativeWindow(), c);
  EXPECT_EQ(fc().query(), "abc");

  // With the caret after "a", typing x gives "axbc" and leaves the caret at 2. Writing the same
  // query back with setText would throw it to the end, position 4.
  field->setCursorPosition(1);
  QTest::keyClick(nativeWindow(), 'x');
  EXPECT_EQ(fc().query(), "axbc");
  settle();
  EXPECT_EQ(field->text(), QString("axbc"));
  EXPECT_EQ(field->cursorPosition(), 2);

  // The controller's own changes show in the field.
  fc().setQuery("Gece");
  settle();
  EXPECT_EQ(field->text(), QString("Gece"));
}

TEST_F(QtFindBarTest, OpeningAgainSelectsThePreviousQueryAndKeysDriveTheSession) {
  open();
  search("ab", {axHit(Rect(10, 10, 20, 10), 1), axHit(Rect(10, 40, 20, 10), 2)});
  fc().close();
  settle();
  EXPECT_TRUE(window().widget()->isHidden());

  open();
  QLineEdit* field = bar().queryField();
  EXPECT_FALSE(window().widget()->isHidden());
  // The old query comes back fully selected, so the next typed character replaces it.
  EXPECT_EQ(field->selectedText(), QString("ab"));

  // Down moves from the first hit to the second and Shift+Return moves back. Both are taken before
  // the field sees them.
  QTest::keyClick(nativeWindow(), Qt::Key_Down);
  EXPECT_EQ(fc().currentIndex(), 1u);
  QTest::keyClick(nativeWindow(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(fc().currentIndex(), 0u);
  EXPECT_EQ(field->text(), QString("ab")) << "consumed keys do not reach the field";

  // A key meant for another window of ours passes untouched.
  QLineEdit other;
  other.show();
  QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(fc().isOpen());

  QTest::keyClick(nativeWindow(), Qt::Key_Escape);
  EXPECT_FALSE(fc().isOpen());
  settle();
  EXPECT_TRUE(window().widget()->isHidden());
}

TEST_F(QtFindBarTest, TextColoursFollowAChangeOfTheColourScheme) {
  open();
  const QPalette original = QApplication::palette();
  // Goes dark first and then light, so the second pass fails if colours were worked out only once.
  // White text has lightness 1 and black 0, hence the comparison with dark.
  for (bool dark : {true, false}) {
    QPalette palette = original;
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 42) : QColor(246, 246, 246));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    QApplication::setPalette(palette);
    settle();
    QColor text = bar().queryField()->palette().color(QPalette::Text);
    QColor counterText = bar().counter()->palette().color(QPalette::WindowText);
    EXPECT_EQ(text.lightnessF() > 0.5, dark);
    EXPECT_EQ(counterText.lightnessF() > 0.5, dark);
    EXPECT_LT(counterText.alphaF(), 1.0) << "the counter is secondary";
  }
  // The palette belongs to the whole application and would otherwise carry over into later tests.
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace tarvolen::testing
