/*
 * Runs the accessibility backend against a live GTK application and checks what it reads, writes
 * and presses against that application's own layout and printed lines. Two tree readers serve the
 * tests: `walkTree` gives a flat list that is searched by predicate, and `readBelow` records what
 * a breadth-first walk sees, so that two walks can be compared. The tests of the fixture class
 * share one application, so what one changes the next one sees; tests that stop the application or
 * open its dialog start their own. Changes cross a process boundary, hence the polling with
 * deadlines.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "backends/linux/AccessibilityBus.h"
#include "backends/linux/AtspiAccessibility.h"
#include "tests/linux/TestApp.h"
#include "text/Folding.h"

namespace tarvolen::linux_backend {
namespace {

using namespace std::chrono_literals;
using testing::GtkApp;

// Must not turn up in a title, value or description read from the application.
constexpr const char* kSecret = "hunter2secret";

using Found = testing::TreeEntry;

std::vector<Found> walk(Accessibility& ax, const AXElement& app) {
  return testing::walkTree(ax, app);
}

// What a walk reads of each element, breadth first from `roots`.
struct Read {
  AXElement element;
  AXValue role, title, description, value;
  std::size_t children = 0;
  // The handle is compared along with the texts, so two walks are equal only if they reach the
  // same objects, not merely objects that look alike.
  bool operator==(const Read&) const = default;
};

// Asks for five attributes per element in one request and queues the children behind what is
// already waiting, which gives the breadth-first order. Roots that are not an array, such as an
// error, give an empty result.
std::vector<Read> readBelow(Accessibility& ax, const AXValue& roots) {
  std::vector<Read> result;
  std::deque<AXElement> queue;
  if (const AXArray* list = roots.array())
    for (const AXValue& r : *list) queue.push_back(*r.element());
  // Visited elements are not remembered: one reachable by two paths is read twice, which the modal
  // dialog test relies on to notice duplicates. The cap is what ends the walk should the tree lead
  // back into itself.
  while (!queue.empty() && result.size() < 5000) {
    AXElement e = queue.front();
    queue.pop_front();
    auto v = ax.copyAttributes(e, {"AXRole", "AXTitle", "AXDescription", "AXValue", "AXChildren"});
    // An answer of the wrong length discards the whole walk, so a caller gets an empty list and
    // not a partial one.
    if (v.size() != 5) return {};
    Read read{e, v[0], v[1], v[2], v[3]};
    if (const AXArray* kids = v[4].array()) {
      read.children = kids->size();
      for (const AXValue& k : *kids) queue.push_back(*k.element());
    }
    result.push_back(std::move(read));
  }
  return result;
}

// A walk that starts at the application's windows, as the logic's walk does.
std::vector<Read> walkFromWindows(Accessibility& ax, pid_t pid) {
  return readBelow(ax, ax.copyAttribute(ax.applicationElement(pid), "AXWindows"));
}

// The result points into `all` and is good only until that vector is changed or refilled.
const Found* find(const std::vector<Found>& all, const std::function<bool(const Found&)>& pred) {
  for (const Found& f : all)
    if (pred(f)) return &f;
  return nullptr;
}

// Turns byte offsets in UTF-8 into the UTF-16 units that text ranges count in. In
// "\U0001F642\U0001F680 Gülümse" the word starts at byte 4 + 4 + 1 = 9, but at unit 2 + 2 + 1 = 5,
// and its 9 bytes are 7 units, so the range is {5, 7}. The word must occur in the text; the first
// occurrence counts.
AXRange utf16Range(const std::string& text, const std::string& word) {
  std::size_t at = text.find(word);
  return AXRange{
      static_cast<std::int64_t>(utf16Length(text, at)),
      static_cast<std::int64_t>(utf16Length(text, at + word.size()) - utf16Length(text, at))};
}

// Compares the four edges instead of origin and size, so the tolerance holds for the right and
// bottom sides too and a failure names the side that is off.
void expectNear(const Rect& got, const Rect& truth, double tolerance = 2) {
  EXPECT_NEAR(got.minX(), truth.minX(), tolerance) << "x";
  EXPECT_NEAR(got.minY(), truth.minY(), tolerance) << "y";
  EXPECT_NEAR(got.maxX(), truth.maxX(), tolerance) << "right";
  EXPECT_NEAR(got.maxY(), truth.maxY(), tolerance) << "bottom";
}

// Polls until the application's tree shows an element that satisfies `pred`.
const Found* waitFor(Accessibility& ax, pid_t pid, std::vector<Found>& all,
                     const std::function<bool(const Found&)>& pred) {
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Every poll replaces the caller's vector, and the pointer returned points into it. The caller
    // must keep the vector alive and not refill it while using the result.
    all = walk(ax, ax.applicationElement(pid));
    if (const Found* f = find(all, pred)) return f;
    usleep(100 * 1000);
  }
  return nullptr;
}

// The application is started once for the suite, but gtest builds a new fixture object per test,
// so `ax_` and `tree_` start afresh. State left in the application carries over: the press test
// renames the button for good, for example.
class AtspiAccessibilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new GtkApp();
    ASSERT_TRUE(app_->waitUntilReady());
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ax_.isConnected());
    // Being ready and being visible on the accessibility bus are separate moments. Waiting for a
    // known label also leaves `tree_` filled for the helpers below.
    const Found* label = waitFor(ax_, app_->pid(), tree_,
                                 [](const Found& f) { return f.title == "İstanbul'da Çay Saati"; });
    ASSERT_NE(label, nullptr) << "the GTK application never showed up on the accessibility bus";
  }

  // Throws instead of returning null, so tests can use the reference directly; gtest reports the
  // exception as a failure of that test. The reference points into `tree_` and dies when the tree
  // is read again.
  const Found& element(const std::function<bool(const Found&)>& pred) {
    const Found* f = find(tree_, pred);
    if (!f) throw std::runtime_error("element not found");
    return *f;
  }
  const Found& byRole(const std::string& role) {
    return element([&](const Found& f) { return f.role == role; });
  }
  // The scroll area of the text view (the fixture has a second one, around a list).
  const Found& textScrollArea() {
    Rect truth = app_->widget("scroller");
    return element([&](const Found& f) {
      if (f.role != "AXScrollArea") return false;
      // Told apart by the top edge, which must lie within 3 pixels of the text view's scroller. An
      // area without a position is passed over.
      auto at = ax_.copyAttribute(f.element, "AXPosition");
      return at.point() && std::abs(at.point()->y - truth.minY()) < 3;
    });
  }

  static GtkApp* app_;
  AtspiAccessibility ax_;
  std::vector<Found> tree_;
};

GtkApp* AtspiAccessibilityTest::app_ = nullptr;

// Covers the mapping from GTK widgets to roles and attributes, then frames, parent links and the
// rows that have no frame.
TEST_F(AtspiAccessibilityTest, MapsRolesTitlesAndValues) {
  AXElement app = ax_.applicationElement(app_->pid());
  EXPECT_EQ(*ax_.copyAttribute(app, "AXRole").string(), "AXApplication");
  EXPECT_EQ(ax_.processID(app), app_->pid());

  AXValue windows = ax_.copyAttribute(app, "AXWindows");
  ASSERT_NE(windows.array(), nullptr);
  std::vector<std::string> titles;
  for (const AXValue& w : *windows.array()) {
    auto v = ax_.copyAttributes(*w.element(), {"AXRole", "AXTitle", "AXMinimized"});
    EXPECT_EQ(*v[0].string(), "AXWindow");
    EXPECT_EQ(v[2], AXValue(false));
    titles.push_back(*v[1].string());
  }
  // The order matters as well as the titles: the modal dialog test takes the first window to be
  // the main one.
  EXPECT_EQ(titles, (std::vector<std::string>{"Tarvolen Deneme", "Üstteki Pencere"}));

  struct Case {
    std::string role;
    std::string title;
    // Left empty where the value is not part of the check.
    std::optional<std::string> valuePrefix;
  };
  for (const Case& c : std::vector<Case>{
           {"AXStaticText", "İstanbul'da Çay Saati", "İstanbul'da Çay Saati"},
           {"AXButton", "Bas Beni", std::nullopt},
           {"AXTextField", "", "Arama kutusu metni"},
           {"AXTextArea", "", "Satır 1 sıradan metin\nSatır 2"},
           {"AXScrollArea", "", std::nullopt},
           {"AXImage", "", std::nullopt},
       }) {
    SCOPED_TRACE(c.role + " " + c.title);
    const Found* f = find(tree_, [&](const Found& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // It keeps the button's case valid after a press has added to its title.
      return e.role == c.role && e.title.rfind(c.title, 0) == 0 &&
             (!c.valuePrefix || (e.value && e.value->rfind(*c.valuePrefix, 0) == 0));
    });
    EXPECT_NE(f, nullptr);
  }

  // Frames are the toolkit's screen extents, the same as the test application's own layout.
  const Found& label = element([](const Found& f) { return f.title == "İstanbul'da Çay Saati"; });
  auto frame = ax_.copyAttributes(label.element, {"AXPosition", "AXSize"});
  ASSERT_TRUE(frame[0].point() && frame[1].size());
  Rect labelFrame(*frame[0].point(), *frame[1].size());
  // The negative inset grows the frame by 2 pixels a side, so rounding between the two layouts
  // does not make the word stick out.
  EXPECT_TRUE(labelFrame.insetBy(-2, -2).contains(app_->word("İstanbul'da")));

  const Found& area = textScrollArea();
  auto areaFrame = ax_.copyAttributes(area.element, {"AXPosition", "AXSize"});
  expectNear(Rect(*areaFrame[0].point(), *areaFrame[1].size()), app_->widget("scroller"));

  // The parent of the label leads back to the window, and handles of one object are equal.
  AXValue parent = ax_.copyAttribute(label.element, "AXParent");
  ASSERT_NE(parent.element(), nullptr);
  auto siblings = ax_.copyAttribute(*parent.element(), "AXChildren");
  ASSERT_NE(siblings.array(), nullptr);
  // Without this flag the loop would pass even if the label were absent from its parent's
  // children.
  bool sawLabel = false;
  for (const AXValue& s : *siblings.array())
    if (*s.element() == label.element) {
      sawLabel = true;
      // Equal handles must hash alike, or a hashed container would treat one object as two.
      EXPECT_EQ(s.element()->hash(), label.element.hash());
    }
  EXPECT_TRUE(sawLabel);
  EXPECT_EQ(ax_.copyAttribute(app, "AXParent").error(), AXError::noValue);

  // GTK does not place list rows that are scrolled away; they have no frame rather than a bogus
  // one.
  const Found& farRow =
      element([](const Found& f) { return f.title.find("Ihlamur") != std::string::npos; });
  EXPECT_EQ(ax_.copyAttribute(farRow.element, "AXPosition").error(), AXError::noValue);
  // Only the frame is missing for such a row; its text can still be read.
  EXPECT_NE(ax_.copyAttribute(farRow.element, "AXValue").string(), nullptr);
  // Nor can GTK 3 scroll an element into view; that is a failure, not a success.
  EXPECT_EQ(ax_.performAction(farRow.element, "AXScrollToVisible"), AXError::cannotComplete);
}

// A walk from "AXWindows" is answered from one structure read of the whole application; it must
// read exactly what element-by-element requests read, in the same order.
TEST_F(AtspiAccessibilityTest, AWalkFromTheWindowsReadsWhatSingleRequestsRead) {
  std::vector<Read> fromWindows = walkFromWindows(ax_, app_->pid());
  // The application's children, read without a walk starting.
  std::vector<Read> oneByOne =
      readBelow(ax_, ax_.copyAttribute(ax_.applicationElement(app_->pid()), "AXChildren"));
  // Two failed walks are both empty and would compare equal, so a minimum size is required before
  // the comparison means anything.
  ASSERT_GT(fromWindows.size(), 50u);
  ASSERT_EQ(fromWindows.size(), oneByOne.size());
  for (std::size_t i = 0; i < fromWindows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(fromWindows[i] == oneByOne[i]);
  }
  // Agreement between the two walks would not reveal a password that both of them read, so the
  // secret is looked for separately.
  bool sawSecureField = false;
  for (const Read& r : fromWindows) {
    if (r.role == AXValue("AXSecureTextField")) {
      sawSecureField = true;
      EXPECT_EQ(r.value.error(), AXError::noValue);
    }
    if (const std::string* v = r.value.string()) {
      EXPECT_EQ(v->find(kSecret), std::string::npos);
    }
  }
  EXPECT_TRUE(sawSecureField);
}

TEST_F(AtspiAccessibilityTest, PasswordTextIsNeverRead) {
  const Found& password = byRole("AXSecureTextField");
  EXPECT_EQ(ax_.copyAttribute(password.element, "AXValue").error(), AXError::noValue);
  // Geometry is refused as well as text: asking where the first three characters lie is an error.
  EXPECT_TRUE(ax_.copyParameterizedAttribute(password.element, "AXBoundsForRange", AXRange{0, 3})
                  .isError());
  // The whole tree is searched, not just the password field, since the text could also surface in
  // another element's title, value or description.
  for (const Found& f : tree_) {
    EXPECT_EQ(f.title.find(kSecret), std::string::npos) << f.role;
    EXPECT_EQ(f.value.value_or("").find(kSecret), std::string::npos) << f.role;
    AXValue description = ax_.copyAttribute(f.element, "AXDescription");
    // An element without a description counts as not containing the secret.
    EXPECT_EQ(description.string() ? description.string()->find(kSecret) : std::string::npos,
              std::string::npos);
  }
}

TEST_F(AtspiAccessibilityTest, BoundsForRangeMatchTheLayout) {
  struct Case {
    std::string text;
    std::string word;
  };
  for (const Case& c : std::vector<Case>{
           {"İstanbul'da Çay Saati", "Çay"},
           {"İstanbul'da Çay Saati", "İstanbul'da"},
           {"\U0001F642\U0001F680 Gülümse", "Gülümse"},  // two surrogate pairs before the word
           {"Satır 3 yakındaki kelime Fesleğen", "Fesleğen"},
       }) {
    SCOPED_TRACE(c.word);
    // Matches the element by a part of its value, because the text view holds all its lines in one
    // string. The range is then computed on the full value, since offsets count from its
    // beginning.
    const Found* f = find(tree_, [&](const Found& e) {
      return e.value && e.value->find(c.text) != std::string::npos;
    });
    ASSERT_NE(f, nullptr);
    AXValue bounds = ax_.copyParameterizedAttribute(f->element, "AXBoundsForRange",
                                                    utf16Range(*f->value, c.word));
    ASSERT_NE(bounds.rect(), nullptr) << static_cast<int>(bounds.error());
    expectNear(*bounds.rect(), app_->word(c.word));
  }

  // Text scrolled out of view still reports where it would be.
  const Found& view = byRole("AXTextArea");
  AXValue far = ax_.copyParameterizedAttribute(view.element, "AXBoundsForRange",
                                               utf16Range(*view.value, "Zeytinlik"));
  ASSERT_NE(far.rect(), nullptr);
  expectNear(*far.rect(), app_->word("Zeytinlik"));

  // A range past the end of the text is refused, not clamped.
  auto size = static_cast<std::int64_t>(utf16Length(*view.value, view.value->size()));
  EXPECT_EQ(
      ax_.copyParameterizedAttribute(view.element, "AXBoundsForRange", AXRange{size, 5}).error(),
      AXError::illegalArgument);
  // An argument of the wrong type gets the same error as a range that does not exist.
  EXPECT_EQ(ax_.copyParameterizedAttribute(view.element, "AXBoundsForRange", AXValue("x")).error(),
            AXError::illegalArgument);
}

TEST_F(AtspiAccessibilityTest, PressClicksTheButtonAndTheTreeFollowsTheChange) {
  const Found& button = byRole("AXButton");
  // Success here means only that the action was accepted; the line the application prints shows
  // that the button really was pressed.
  ASSERT_EQ(ax_.performAction(button.element, "AXPress"), AXError::success);
  EXPECT_TRUE(app_->process().waitForLine("PRESSED", 5s));
  EXPECT_EQ(ax_.performAction(button.element, "AXNoSuchAction"), AXError::actionUnsupported);

  // The press renamed the button and added a label: cached structure and names must not hide that.
  AXElement buttonElement = button.element;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  bool renamed = false, added = false, walkRenamed = false, walkAdded = false;
  auto startsWith = [](const AXValue& v, const std::string& prefix) {
    return v.string() && v.string()->rfind(prefix, 0) == 0;
  };
  while (std::chrono::steady_clock::now() < deadline &&
         !(renamed && added && walkRenamed && walkAdded)) {
    // A walk from the windows reads the structure in advance; it must show the change as well.
    for (const Read& r : walkFromWindows(ax_, app_->pid())) {
      // The two walk flags stay set once seen, while `renamed` and `added` are read anew in each
      // round.
      walkAdded = walkAdded || startsWith(r.title, "Yeni etiket ");
      walkRenamed = walkRenamed || (r.element == buttonElement && startsWith(r.title, "Bas Beni "));
    }
    // Refilling `tree_` leaves the `button` reference dangling, which is why the loop works with
    // the copied `buttonElement`.
    tree_ = walk(ax_, ax_.applicationElement(app_->pid()));
    added = find(tree_, [](const Found& f) { return f.title.rfind("Yeni etiket ", 0) == 0; });
    AXValue title = ax_.copyAttribute(buttonElement, "AXTitle");
    renamed = title.string() && title.string()->rfind("Bas Beni ", 0) == 0;
    if (!(renamed && added && walkRenamed && walkAdded)) usleep(50 * 1000);
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(added);
  EXPECT_TRUE(walkRenamed);
  EXPECT_TRUE(walkAdded);
}

TEST_F(AtspiAccessibilityTest, ScrollBarValueIsAFractionAndWritable) {
  const Found& area = textScrollArea();
  AXValue bar = ax_.copyAttribute(area.element, "AXVerticalScrollBar");
  ASSERT_NE(bar.element(), nullptr);
  EXPECT_EQ(*ax_.copyAttribute(*bar.element(), "AXRole").string(), "AXScrollBar");
  ASSERT_NE(ax_.copyAttribute(*bar.element(), "AXValue").number(), nullptr);
  // Expects the pane at its top, which is why this test scrolls back to 0 before it ends.
  EXPECT_DOUBLE_EQ(*ax_.copyAttribute(*bar.element(), "AXValue").number(), 0.0);

  // 200 lines in a 200-pixel pane: the content is far taller than the pane.
  AXValue content = ax_.copyAttribute(area.element, "AXContentSize");
  ASSERT_NE(content.size(), nullptr);
  // Asking for 150 line heights and not the full 200 leaves room for a word's box and a line's
  // height to differ.
  EXPECT_GT(content.size()->height, 150 * app_->word("Fesleğen").height());

  const Found& view = byRole("AXTextArea");
  // Scrolling moves the text but does not alter it, so this one range serves for both
  // measurements.
  AXRange line3 = utf16Range(*view.value, "Fesleğen");
  Rect before = *ax_.copyParameterizedAttribute(view.element, "AXBoundsForRange", line3).rect();

  ASSERT_EQ(ax_.setAttribute(*bar.element(), "AXValue", 0.5), AXError::success);
  auto deadline = std::chrono::steady_clock::now() + 5s;
  double value = 0;
  // The new position may show only after the call has returned. If it never does, the last value
  // read fails the check after the loop.
  while (std::chrono::steady_clock::now() < deadline) {
    value = *ax_.copyAttribute(*bar.element(), "AXValue").number();
    if (value > 0.4) break;
    usleep(50 * 1000);
  }
  EXPECT_NEAR(value, 0.5, 0.01);
  // With content 3200 pixels high in a 200-pixel pane, for example, 3000 do not fit, so a value of
  // 0.5 must move the line up by 1500.
  Rect after = *ax_.copyParameterizedAttribute(view.element, "AXBoundsForRange", line3).rect();
  // Half of the scroll range is half of the part of the content that does not fit.
  EXPECT_NEAR(before.minY() - after.minY(),
              0.5 * (content.size()->height - app_->widget("scroller").height()), 3);

  EXPECT_EQ(ax_.setAttribute(*bar.element(), "AXValue", 0.0), AXError::success);
  EXPECT_EQ(ax_.setAttribute(*bar.element(), "AXValue", AXValue("half")),
            AXError::attributeUnsupported);
  // The bar belongs to the scroll area; the text view inside it has none of its own.
  EXPECT_EQ(ax_.copyAttribute(view.element, "AXVerticalScrollBar").error(),
            AXError::attributeUnsupported);
}

// Polls a Boolean attribute until it reads `wanted`.
bool becomes(Accessibility& ax, const AXElement& e, const std::string& attribute, bool wanted) {
  // Gives up with false after five seconds. An error is not equal to either Boolean, so a failed
  // read does not pass for `false`.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ax.copyAttribute(e, attribute) == AXValue(wanted)) return true;
    usleep(50 * 1000);
  }
  return false;
}

TEST_F(AtspiAccessibilityTest, RowsSelectionAndDisclosure) {
  const Found& list = byRole("AXList");
  AXValue rows = ax_.copyAttribute(list.element, "AXRows");
  ASSERT_NE(rows.array(), nullptr);
  // All rows are listed, including those scrolled out of view that have no frame.
  ASSERT_EQ(rows.array()->size(), 200u);
  const AXElement fifth = *(*rows.array())[4].element();
  EXPECT_EQ(*ax_.copyAttribute(fifth, "AXRole").string(), "AXRow");

  ASSERT_EQ(ax_.setAttribute(list.element, "AXSelectedRows", AXArray{fifth}), AXError::success);
  // The selection reads back as an array holding the same handle, even for a single row.
  EXPECT_EQ(ax_.copyAttribute(list.element, "AXSelectedRows"), AXValue(AXArray{fifth}));
  EXPECT_EQ(ax_.setAttribute(list.element, "AXSelectedRows", AXValue("row")),
            AXError::attributeUnsupported);

  const Found& expander = element([](const Found& f) { return f.title == "Ayrıntılar"; });
  EXPECT_EQ(ax_.copyAttribute(expander.element, "AXDisclosing"), AXValue(false));
  ASSERT_EQ(ax_.setAttribute(expander.element, "AXDisclosing", true), AXError::success);
  EXPECT_TRUE(becomes(ax_, expander.element, "AXDisclosing", true));
  // Asking for the state it is in changes nothing.
  EXPECT_EQ(ax_.setAttribute(expander.element, "AXDisclosing", true), AXError::success);
  EXPECT_TRUE(becomes(ax_, expander.element, "AXDisclosing", true));
  // Closes the expander again, so the shared application is left as this test found it.
  ASSERT_EQ(ax_.setAttribute(expander.element, "AXDisclosing", false), AXError::success);
  EXPECT_TRUE(becomes(ax_, expander.element, "AXDisclosing", false));

  // An element that cannot be opened reports the attribute as unsupported, which differs from
  // being closed.
  const Found& label = byRole("AXStaticText");
  EXPECT_EQ(ax_.copyAttribute(label.element, "AXDisclosing").error(),
            AXError::attributeUnsupported);
}

TEST_F(AtspiAccessibilityTest, EnablementSwitchesTheSessionOn) {
  AXElement app = ax_.applicationElement(app_->pid());
  EXPECT_TRUE(ax_.isProcessTrusted(false));
  EXPECT_EQ(ax_.setAttribute(app, "AXManualAccessibility", true), AXError::success);
  // Asks the session through a separate bus object, so the answer does not come from anything
  // `ax_` remembers.
  EXPECT_EQ(AccessibilityBus().isEnabled(), true);
  EXPECT_EQ(ax_.setAttribute(app, "AXEnhancedUserInterface", true), AXError::success);
  EXPECT_EQ(ax_.setAttribute(app, "AXEnhancedUserInterface", false), AXError::success);
  // A value of the wrong type is an illegal argument here, whereas the selected rows and the
  // scroll bar answer that the attribute is unsupported.
  EXPECT_EQ(ax_.setAttribute(app, "AXManualAccessibility", AXValue("yes")),
            AXError::illegalArgument);
}

TEST_F(AtspiAccessibilityTest, AProcessWithoutAccessibilityFailsEveryRequest) {
  // A real process with a valid pid that offers nothing on the accessibility bus.
  testing::ChildProcess sleeper({"/bin/sleep", "30"});
  AXElement app = ax_.applicationElement(sleeper.pid());
  // A handle is made from the pid alone, so it exists, keeps its pid and equals another for the
  // same process even though reads through it fail.
  ASSERT_TRUE(static_cast<bool>(app));
  EXPECT_TRUE(ax_.copyAttribute(app, "AXWindows").isError());
  EXPECT_TRUE(ax_.copyAttribute(app, "AXRole").isError());
  EXPECT_NE(ax_.performAction(app, "AXPress"), AXError::success);
  EXPECT_EQ(ax_.processID(app), sleeper.pid());
  EXPECT_EQ(app, ax_.applicationElement(sleeper.pid()));
  // Enablement still reaches the session: such an application may be waiting for the switch.
  EXPECT_EQ(ax_.setAttribute(app, "AXManualAccessibility", true), AXError::success);
}

// A modal dialog is its window's sheet, as the sheet search expects, and is read once: it is not
// also among the application's windows.
TEST(AtspiModalDialog, IsTheSheetOfItsWindowAndReadOnce) {
  // Uses its own application, because the dialog would stay open over the windows the fixture's
  // tests look at.
  AtspiAccessibility ax;
  GtkApp app;
  ASSERT_TRUE(app.waitUntilReady());
  std::vector<Found> tree;
  ASSERT_NE(waitFor(ax, app.pid(), tree, [](const Found& f) { return f.role == "AXWindow"; }),
            nullptr);
  // The signal makes the application open its modal dialog, titled "Onay".
  app.process().signal(SIGUSR1);
  auto named = [&](const AXValue& list) {
    std::vector<std::pair<std::string, std::string>> named;
    // The conditional yields a copy that lives as long as the loop, and a missing list becomes an
    // empty one.
    for (const AXValue& w : list.array() ? *list.array() : AXArray{}) {
      auto v = ax.copyAttributes(*w.element(), {"AXRole", "AXTitle"});
      named.emplace_back(v[0].string() ? *v[0].string() : "", v[1].string() ? *v[1].string() : "");
    }
    return named;
  };
  auto deadline = std::chrono::steady_clock::now() + 10s;
  AXValue windows;
  std::vector<std::pair<std::string, std::string>> mainChildren;
  while (std::chrono::steady_clock::now() < deadline) {
    windows = ax.copyAttribute(ax.applicationElement(app.pid()), "AXWindows");
    if (windows.array() && !windows.array()->empty())
      mainChildren = named(ax.copyAttribute(*windows.array()->front().element(), "AXChildren"));
    // The sheet is expected last among the main window's children. The window list and those
    // children are read again in each round until it appears there.
    if (!mainChildren.empty() && mainChildren.back().first == "AXSheet") break;
    usleep(100 * 1000);
  }
  // Read again: the list read before the dialog was placed over its window may hold it as a window.
  windows = ax.copyAttribute(ax.applicationElement(app.pid()), "AXWindows");
  EXPECT_EQ(named(windows), (std::vector<std::pair<std::string, std::string>>{
                                {"AXWindow", "Tarvolen Deneme"}, {"AXWindow", "Üstteki Pencere"}}));
  ASSERT_FALSE(mainChildren.empty());
  EXPECT_EQ(mainChildren.back(), (std::pair<std::string, std::string>{"AXSheet", "Onay"}));
  auto reads = walkFromWindows(ax, app.pid());
  // `readBelow` reads an element twice if two paths lead to it, so a dialog listed both as a
  // window and as a sheet would give 2 here.
  EXPECT_EQ(std::count_if(reads.begin(), reads.end(),
                          [](const Read& r) { return r.title == AXValue("Emin misiniz?"); }),
            1);
}

TEST(AtspiModalDialog, ADialogOpenedJustAfterAWalkIsInTheNextOne) {
  AtspiAccessibility ax;
  GtkApp app;
  ASSERT_TRUE(app.waitUntilReady());
  auto shows = [](const std::vector<Read>& reads, const std::string& title) {
    return std::any_of(reads.begin(), reads.end(), [&](const Read& r) {
      return r.title.string() && *r.title.string() == title;
    });
  };
  // These walks also give `ax` a view of the application from before the dialog, which the last
  // check must find renewed.
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (!shows(walkFromWindows(ax, app.pid()), "Tarvolen Deneme") &&
         std::chrono::steady_clock::now() < deadline)
    usleep(100 * 1000);
  ASSERT_FALSE(shows(walkFromWindows(ax, app.pid()), "Onay"));
  app.process().signal(SIGUSR1);
  // Waits until the window exists on screen; the exit status tells whether it was found.
  testing::ChildProcess shown({"/usr/bin/xdotool", "search", "--sync", "--name", "^Onay$"});
  ASSERT_EQ(shown.finish(10s).second, 0);
  // The window is mapped before the application has put the dialog on the bus; a reader of its
  // own, which walked nothing before, tells when it has.
  AtspiAccessibility fresh;
  deadline = std::chrono::steady_clock::now() + 10s;
  while (!shows(walkFromWindows(fresh, app.pid()), "Onay") &&
         std::chrono::steady_clock::now() < deadline)
    usleep(50 * 1000);
  // Walks once, without polling: the dialog is known to be on the bus by now, so a stale answer
  // from `ax` has no second chance.
  EXPECT_TRUE(shows(walkFromWindows(ax, app.pid()), "Onay"));
}

TEST(AtspiStoppedApplication, AnswersWithinTheTimeout) {
  AtspiAccessibility ax;
  GtkApp app;
  ASSERT_TRUE(app.waitUntilReady());
  std::vector<Found> tree;
  // The handle has to be obtained while the application still answers.
  const Found* label = waitFor(ax, app.pid(), tree,
                               [](const Found& f) { return f.title == "İstanbul'da Çay Saati"; });
  ASSERT_NE(label, nullptr);
  AXElement appElement = ax.applicationElement(app.pid());
  ASSERT_EQ(ax.setMessagingTimeout(appElement, 0.3), AXError::success);

  // A stopped process keeps its connection to the bus but does not reply, so requests run into the
  // time-out instead of failing for want of a receiver.
  app.process().signal(SIGSTOP);
  std::vector<std::string> seven = {"AXRole",     "AXTitle",    "AXValue", "AXDescription",
                                    "AXChildren", "AXPosition", "AXSize"};
  auto seconds = [](auto since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };
  auto start = std::chrono::steady_clock::now();
  auto values = ax.copyAttributes(label->element, seven);
  // Seven separate time-outs would take 7 * 0.3 = 2.1 s, more than the limit of 4 * 0.3 + 0.3 =
  // 1.5 s checked below.
  double batch = seconds(start);
  start = std::chrono::steady_clock::now();
  AXValue bounds = ax.copyParameterizedAttribute(label->element, "AXBoundsForRange", AXRange{0, 3});
  double boundsTime = seconds(start);
  // Resumed before the assertions, because a failing ASSERT leaves the test at once.
  app.process().signal(SIGCONT);

  // A failed batch still returns one value per requested name, each holding the error.
  ASSERT_EQ(values.size(), seven.size());
  for (const AXValue& v : values) EXPECT_EQ(v.error(), AXError::cannotComplete);
  EXPECT_EQ(bounds.error(), AXError::cannotComplete);
  // libatspi gives up on a call to a stopped application after one to four time-outs; the rest of
  // the batch, and the next requests to that application, then fail at once.
  EXPECT_LT(batch, 4 * 0.3 + 0.3);
  // Less than a single time-out of 0.3 s, so this passes only if the request did not wait for the
  // application again.
  EXPECT_LT(boundsTime, 0.1);

  // Once it runs again it answers again.
  auto deadline = std::chrono::steady_clock::now() + 8s;
  AXValue text;
  // Requests to an application that timed out may go on failing at once for a while, so the first
  // errors after it resumes are tolerated.
  while (std::chrono::steady_clock::now() < deadline) {
    text = ax.copyAttribute(label->element, "AXValue");
    if (!text.isError()) break;
    usleep(100 * 1000);
  }
  EXPECT_EQ(text, AXValue("İstanbul'da Çay Saati"));
}

TEST(AtspiStoppedApplication, EachApplicationKeepsTheTimeoutItsCallerSet) {
  AtspiAccessibility ax;
  GtkApp quick, patient;
  ASSERT_TRUE(quick.waitUntilReady());
  ASSERT_TRUE(patient.waitUntilReady());
  std::vector<Found> tree;
  const Found* label = waitFor(ax, patient.pid(), tree,
                               [](const Found& f) { return f.title == "İstanbul'da Çay Saati"; });
  ASSERT_NE(label, nullptr);
  // A shorter time-out for one application (a walk's) does not cut another's (a sheet search's).
  ASSERT_EQ(ax.setMessagingTimeout(ax.applicationElement(patient.pid()), 1.5), AXError::success);
  // Set after the longer one on purpose: if the backend kept a single time-out for all
  // applications, 0.3 s would now be in force.
  ASSERT_EQ(ax.setMessagingTimeout(ax.applicationElement(quick.pid()), 0.3), AXError::success);
  // A request to the other application comes just before the measured one, so its shorter time-out
  // has been in use.
  EXPECT_FALSE(ax.copyAttribute(ax.applicationElement(quick.pid()), "AXWindows").isError());
  patient.process().signal(SIGSTOP);
  auto start = std::chrono::steady_clock::now();
  AXValue value = ax.copyAttribute(label->element, "AXValue");
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  patient.process().signal(SIGCONT);
  EXPECT_EQ(value.error(), AXError::cannotComplete);
  // Even four time-outs of 0.3 s come to only 1.2 s, so a wait of 1.4 s shows that this
  // application's own 1.5 s applied. The margin of 0.1 s allows for timer inaccuracy.
  EXPECT_GE(waited, 1.4);
}

}  // namespace
}  // namespace tarvolen::linux_backend
