// Walks under load, through the logic's walk: several applications at once with one killed during
// its walk, and a container too big to list whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "accessibility/TextNodeCollector.h"
#include "backends/linux/AtspiAccessibility.h"
#include "backends/linux/LinuxWorkspace.h"
#include "runtime/ThreadRuntime.h"
#include "tests/linux/ForwardingAccessibility.h"
#include "tests/linux/TestApp.h"

namespace tarvolen::linux_backend {
namespace {

using namespace std::chrono_literals;
using testing::GtkApp;

// Generous: these tests are about what the walks return, not how fast (see bench/).
constexpr double kBudget = 10;
// A scan's own budget for one application's walk.
constexpr double kScanBudget = 0.8;

TEST(AtspiUnderLoad, AnApplicationKilledDuringItsWalkCostsTheOthersNothing) {
  AtspiAccessibility ax;
  std::vector<std::unique_ptr<GtkApp>> apps;
  for (int i = 0; i < 4; ++i)
    apps.push_back(std::make_unique<GtkApp>(std::vector<std::string>{"--elements", "1500"}));
  for (auto& app : apps) ASSERT_TRUE(app->waitUntilReady(60s));
  const pid_t victim = apps[3]->pid();
  std::atomic<int> victimRequests{0};
  std::chrono::steady_clock::time_point killed;
  // Kills the victim in the middle of its walk: its 10th element is one of the rows, each of which
  // reads its labels ahead when it is read.
  testing::ForwardingAccessibility killing(ax, [&](const AXElement& e) {
    if (ax.processID(e) != victim || ++victimRequests != 10) return;
    kill(victim, SIGKILL);
    killed = std::chrono::steady_clock::now();
  });
  LinuxWorkspace workspace(nullptr);
  SteadyClock clock;
  AccessibilityEnablement enablement(killing, workspace);
  TextNodeCollector collector(killing, clock, enablement);

  std::vector<std::size_t> alone;
  for (int i = 0; i < 3; ++i)
    alone.push_back(collector.collectTextNodes(apps[i]->pid(), 20000, kBudget).size());
  ASSERT_GT(alone[0], 1500u);

  std::vector<std::size_t> nodes(4);
  std::chrono::steady_clock::time_point victimDone;
  std::vector<std::thread> walks;
  for (int i = 0; i < 4; ++i)
    walks.emplace_back([&, i] {
      nodes[i] = collector.collectTextNodes(apps[i]->pid(), 20000, kBudget).size();
      if (i == 3) victimDone = std::chrono::steady_clock::now();
    });
  for (auto& t : walks) t.join();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i], alone[i]) << "application " << i;
  ASSERT_GE(victimRequests.load(), 10);
  EXPECT_LT(nodes[3], alone[0]);
  // Its remaining requests fail at once: the connection to it has closed.
  EXPECT_LT(std::chrono::duration<double>(victimDone - killed).count(), 1.0);
}

// The number of a "Hücre N" label, or -1.
int cellNumber(const AXNode& node) {
  if (!node.value || !node.value->starts_with("Hücre ")) return -1;
  return std::atoi(node.value->c_str() + std::strlen("Hücre "));
}

// Within the scan's own budget: GTK answers each child asked for by index of this container in over
// a millisecond, so not every row in view may come, but what comes is in view, from its top down.
TEST(AtspiUnderLoad, AContainerOf30000LabelsGivesTheLabelsInView) {
  AtspiAccessibility ax;
  GtkApp app({"--one-container", "30000"});
  ASSERT_TRUE(app.waitUntilReady(120s));
  const Rect truth = app.word("Orta");
  LinuxWorkspace workspace(nullptr);
  SteadyClock clock;
  AccessibilityEnablement enablement(ax, workspace);
  TextNodeCollector collector(ax, clock, enablement);
  // The view starts 100 px above label 15000 (in the 6th of its rows of 30) and is 40 rows high.
  constexpr int kTopRow = 14850, kCellsInView = 30 * 45;
  // Twice: the first walk is the first contact, after which the application must stay usable.
  for (int walk = 0; walk < 2; ++walk) {
    SCOPED_TRACE(walk);
    auto nodes = collector.collectTextNodes(app.pid(), 20000, kScanBudget);
    std::vector<int> cells;
    for (const AXNode& n : nodes)
      if (int cell = cellNumber(n); cell >= 0) cells.push_back(cell);
    ASSERT_FALSE(cells.empty());
    // The top rows first, the rows in view only.
    EXPECT_LT(*std::min_element(cells.begin(), cells.end()), kTopRow + 3 * 30);
    EXPECT_GE(*std::min_element(cells.begin(), cells.end()), kTopRow - 2 * 30);
    EXPECT_LT(*std::max_element(cells.begin(), cells.end()), kTopRow + kCellsInView);
    auto middle = std::find_if(nodes.begin(), nodes.end(), [](const AXNode& n) {
      return n.value && *n.value == "Hücre 15000 Orta";
    });
    if (middle != nodes.end()) {
      EXPECT_TRUE(middle->frame.intersects(truth));
    }
  }
  // A reveal reads a label's parent and scrolls it into view. Neither may make the application
  // build its whole tree: GTK then stays busy for half a minute and answers nothing meanwhile.
  auto nodes = collector.collectTextNodes(app.pid(), 20000, kScanBudget);
  auto label =
      std::find_if(nodes.begin(), nodes.end(), [](const AXNode& n) { return cellNumber(n) >= 0; });
  ASSERT_NE(label, nodes.end());
  // So may none of its other reads: the container's rows, a character box of the label, the
  // scroll area's bar, its position and the content's size.
  const auto revealStart = std::chrono::steady_clock::now();
  AXValue parent = ax.copyAttribute(label->element, "AXParent");
  ASSERT_TRUE(parent.element());
  EXPECT_TRUE(ax.copyAttribute(*parent.element(), "AXChildren").array());
  AXValue rows = ax.copyAttribute(*parent.element(), "AXRows");
  ASSERT_TRUE(rows.array());
  EXPECT_TRUE(rows.array()->empty());  // labels, no rows
  EXPECT_EQ(ax.copyAttribute(*parent.element(), "AXSelectedRows").error(),
            AXError::attributeUnsupported);
  AXValue box = ax.copyParameterizedAttribute(label->element, "AXBoundsForRange", AXRange{0, 5});
  ASSERT_TRUE(box.rect());
  EXPECT_GT(box.rect()->size.width, 0);
  EXPECT_TRUE(label->frame.intersects(*box.rect()));
  std::optional<AXElement> area;
  for (AXValue up = parent; !area && up.element(); up = ax.copyAttribute(*up.element(), "AXParent"))
    if (ax.copyAttribute(*up.element(), "AXRole") == AXValue("AXScrollArea")) area = *up.element();
  ASSERT_TRUE(area);
  AXValue bar = ax.copyAttribute(*area, "AXVerticalScrollBar");
  ASSERT_TRUE(bar.element());
  // Scrolled to the middle row of 1,000.
  AXValue barValue = ax.copyAttribute(*bar.element(), "AXValue");
  const double* fraction = barValue.number();
  ASSERT_TRUE(fraction);
  EXPECT_NEAR(*fraction, 0.5, 0.1);
  AXValue content = ax.copyAttribute(*area, "AXContentSize");
  ASSERT_TRUE(content.size());
  EXPECT_GT(content.size()->height, 1000 * 10.0);
  // libatspi's first contact alone took 25-30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - revealStart, std::chrono::duration<double>(kBudget));
  ax.performAction(label->element, "AXScrollToVisible");
  auto after = collector.collectTextNodes(app.pid(), 20000, kScanBudget);
  EXPECT_TRUE(
      std::any_of(after.begin(), after.end(), [](const AXNode& n) { return cellNumber(n) >= 0; }));
}

}  // namespace
}  // namespace tarvolen::linux_backend
