#include "backends/linux/AtspiBusRead.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>

#include "backends/linux/AtspiBusFill.h"
#include "backends/linux/AtspiBusTree.h"
#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

// Children read ahead in one round trip: enough to keep the application busy, few enough that a
// walk's budget is checked between them.
constexpr std::size_t kReadAheadBatch = 64;

bool wants(const std::vector<std::string>& attributes, const char* name) {
  return std::find(attributes.begin(), attributes.end(), name) != attributes.end();
}

}  // namespace

AtspiBusRead::AtspiBusRead(const AtspiElement& element, std::optional<AtspiSnapshotNode> node,
                           AtspiConnection& connection, AtspiSnapshots& snapshots, int timeoutMs)
    : element_(element),
      node_(std::move(node)),
      connection_(connection),
      snapshots_(snapshots),
      timeoutMs_(timeoutMs) {}

bool AtspiBusRead::covers(const std::vector<std::string>& attributes) {
  static const std::vector<std::string> readable{
      "AXRole",     "AXSubrole",  "AXTitle", "AXDescription", "AXValue",
      "AXChildren", "AXPosition", "AXSize",  "AXHidden",      "AXMinimized"};
  return std::all_of(attributes.begin(), attributes.end(), [](const std::string& a) {
    return std::find(readable.begin(), readable.end(), a) != readable.end();
  });
}

bool AtspiBusRead::isWindow() const {
  return node_ && isWindowRole(node_->role) && roleName(node_->role, node_->states) != "AXSheet";
}

bool AtspiBusRead::isLargeContainer() const { return node_ && node_->childCount > kLargeContainer; }

bool AtspiBusRead::readWithSiblings(AtspiWants need) {
  // The walk asks for the elements listed after this one next (its siblings, then the children of
  // its parent's next siblings): what it will ask of them goes with this element's calls.
  const bool walkLike = need.text && need.children && need.frame;
  std::vector<AtspiFillItem> items{{element_.path(), std::move(node_)}};
  if (walkLike && !(items[0].node && items[0].node->live.extentsRead)) {
    for (std::string& path :
         snapshots_.listedAfter(element_.busName(), element_.path(), kReadAheadBatch - 1))
      items.push_back({path, snapshots_.take(element_.busName(), path)});
  }
  if (items.size() > 1) need = AtspiWants{.frame = true, .text = true, .children = true};
  bool answered = fillNodes(route_, items, need, timeoutMs_);
  node_ = std::move(items[0].node);
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].node) snapshots_.put(element_.busName(), items[i].path, std::move(*items[i].node));
  return answered;
}

AXValue AtspiBusRead::hidden() {
  // A row scrolled out of a GTK list still claims to be showing.
  if (node_->live.placelessSize) return true;
  auto keeps = connection_.keepsShowingState(element_.busName());
  if (!keeps && !stalled_) {
    AtspiCallBatch batch(route_, timeoutMs_);
    auto property = [&](const char* name) {
      return batch.sendProperty("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                                name);
    };
    GVariant** toolkit = property("ToolkitName");
    GVariant** version = property("Version");
    batch.wait();
    if (!batch.timedOut()) connection_.noteToolkit(element_.busName(), *toolkit, *version);
    keeps = connection_.keepsShowingState(element_.busName());
  }
  if (!keeps) return AXError::cannotComplete;
  if (!*keeps) return AXError::attributeUnsupported;
  // Browsers keep content scrolled away inside a box, and background tabs, visible but not
  // showing; their extents still lie over what is on screen.
  return !((node_->states >> ATSPI_STATE_SHOWING) & 1);
}

std::vector<AXValue> AtspiBusRead::read(const std::vector<std::string>& attributes) {
  AtspiWants need{.frame = wants(attributes, "AXPosition") || wants(attributes, "AXSize") ||
                           wants(attributes, "AXHidden"),
                  .text = wants(attributes, "AXValue"),
                  .children = wants(attributes, "AXChildren")};
  stalled_ = connection_.isStalled(element_.busName());
  if (!stalled_) {
    route_ = connection_.route(element_.busName(), timeoutMs_,
                               snapshots_.mayConnectDirectly(element_.busName()));
    stalled_ = !readWithSiblings(need);
    if (need.children && node_ && !node_->children && isLargeContainer() && !stalled_)
      node_->children = childPathsInView(route_, element_.path(), node_->childCount, timeoutMs_);
    if (need.children && node_ && node_->children)
      snapshots_.countChildren(element_.busName(), node_->children->size());
    if (need.children && need.text && node_ && node_->children)
      snapshots_.keepSiblings(element_.busName(), *node_->children);
    if (stalled_) connection_.noteStalled(element_.busName());
  }

  std::vector<AXValue> values;
  values.reserve(attributes.size());
  if (!node_) return std::vector<AXValue>(attributes.size(), AXValue(AXError::cannotComplete));
  const AtspiLiveParts& live = node_->live;
  const AXValue failed = stalled_ ? AXError::cannotComplete : AXError::noValue;
  for (const std::string& a : attributes) {
    if (a == "AXRole") {
      values.push_back(roleName(node_->role, node_->states));
    } else if (a == "AXMinimized") {
      if (isWindowRole(node_->role))
        values.push_back(bool((node_->states >> ATSPI_STATE_ICONIFIED) & 1));
      else
        values.push_back(AXError::attributeUnsupported);
    } else if (a == "AXTitle") {
      values.push_back(node_->name);
    } else if (a == "AXDescription") {
      values.push_back(node_->description);
    } else if (a == "AXChildren") {
      if (!node_->children) {
        values.push_back(AXError::cannotComplete);
        continue;
      }
      AXArray kids;
      kids.reserve(node_->children->size());
      for (const std::string& path : *node_->children)
        if (AXElement kid = AtspiElement::make(element_.busName(), path, element_.pid()))
          kids.push_back(std::move(kid));
      values.push_back(std::move(kids));
    } else if (a == "AXValue") {
      if (node_->role == ATSPI_ROLE_PASSWORD_TEXT)
        values.push_back(AXError::noValue);
      else if (live.text)
        values.push_back(*live.text);
      else if (live.number)
        values.push_back(*live.number);
      else
        values.push_back(failed);
    } else if (a == "AXPosition") {
      values.push_back(live.frame ? AXValue(live.frame->origin) : failed);
    } else if (a == "AXSize") {
      values.push_back(live.frame           ? AXValue(live.frame->size)
                       : live.placelessSize ? AXValue(*live.placelessSize)
                                            : failed);
    } else if (a == "AXHidden") {
      values.push_back(stalled_ ? AXValue(AXError::cannotComplete) : hidden());
    } else {
      values.push_back(AXError::attributeUnsupported);
    }
  }
  return values;
}

}  // namespace tarvolen::linux_backend
