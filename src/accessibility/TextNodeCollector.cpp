#include "accessibility/TextNodeCollector.h"

#include <cstddef>
#include <utility>
#include <variant>

#include "accessibility/AXElementAttributes.h"

namespace tarvolen {
namespace {

enum Slot : std::size_t {
  role,
  subrole,
  title,
  value,
  description,
  children,
  position,
  size,
  hidden
};

// Page text first, then everything else, then the browser's and the application's bars: under
// load the budget ends a walk early, and what it cuts must be chrome, not the page. Each lane is
// walked breadth first.
enum Lane : std::size_t { content, ordinary, bars, laneCount };

constexpr const char* kWebAreaRole = "AXWebArea";
constexpr const char* kToolbarRole = "AXToolbar";
constexpr const char* kMenuBarRole = "AXMenuBar";

struct WalkEntry {
  AXElement element;
  Rect clip;
  Rect windowFrame;
};

// The lane of an element's children. A page the browser does not show (a background tab) waits
// its turn with the rest.
Lane childLane(Lane lane, const std::string* roleName, bool isHidden) {
  if (lane == content || !roleName) return lane;
  if (*roleName == kWebAreaRole) return isHidden ? lane : content;
  if (*roleName == kToolbarRole || *roleName == kMenuBarRole) return bars;
  return lane;
}

// Append-only lanes read through moving indexes: nothing is ever copied out of the front.
class WalkQueue {
 public:
  void push(Lane lane, WalkEntry entry) { lanes_[lane].push_back(std::move(entry)); }
  // The next entry of the first lane that has one; the reference holds until the next push.
  const WalkEntry* next(Lane& lane) {
    for (std::size_t l = 0; l < laneCount; ++l)
      if (read_[l] < lanes_[l].size()) {
        lane = static_cast<Lane>(l);
        return &lanes_[l][read_[l]++];
      }
    return nullptr;
  }

 private:
  std::vector<WalkEntry> lanes_[laneCount];
  std::size_t read_[laneCount] = {};
};

// The reply is ours: texts and children are moved out of it rather than copied.
std::string* nonEmptyString(AXValue& v) {
  auto* s = std::get_if<std::string>(&v.storage);
  return s && !s->empty() ? s : nullptr;
}

bool holdsOnlyElements(const AXArray& array) {
  for (auto& v : array) {
    auto* e = v.element();
    if (!e || !*e) return false;
  }
  return true;
}

}  // namespace

std::optional<Rect> displayBounds(const std::vector<ScreenDescription>& screens) {
  if (screens.empty()) return std::nullopt;
  const double firstHeight = screens.front().frame.height();
  Rect bounds = Rect::null();
  for (const auto& screen : screens)
    bounds = bounds.unionWith(flipToTopLeft(screen.frame, firstHeight));
  if (bounds.isNull()) return std::nullopt;
  return bounds;
}

const std::vector<std::string>& TextNodeCollector::nodeAttributes() {
  // The subrole is asked for so that password fields can be recognised before their value is kept.
  static const std::vector<std::string> attributes = {
      kAXRoleAttribute,     kAXSubroleAttribute,     kAXTitleAttribute,
      kAXValueAttribute,    kAXDescriptionAttribute, kAXChildrenAttribute,
      kAXPositionAttribute, kAXSizeAttribute,        kAXHiddenAttribute,
  };
  return attributes;
}

std::vector<AXNode> TextNodeCollector::collectTextNodes(ProcessID pid, int maxNodes,
                                                        double timeBudget) {
  const auto& attributes = nodeAttributes();
  AXElement application = ax_.applicationElement(pid);
  ax_.setMessagingTimeout(application, kMessagingTimeout);
  enablement_.enableManualAccessibility(application, pid);
  enablement_.enableEnhancedInterfaceIfChromium(application, pid);

  auto windows = elementsOf(ax_.copyAttribute(application, kAXWindowsAttribute));
  if (!windows) return {};

  const std::optional<Rect> displays = screens_ ? displayBounds(screens_->screens()) : std::nullopt;
  WalkQueue queue;
  for (auto& window : *windows) {
    auto minimized = ax_.copyAttribute(window, kAXMinimizedAttribute);
    if (auto* b = minimized.boolean(); b && *b) continue;
    auto frame = copyFrame(ax_, window);
    if (!frame) continue;
    Rect clip = displays ? frame->intersection(*displays) : *frame;
    if (clip.isNull()) clip = Rect::zero();
    queue.push(ordinary, {window, clip, *frame});
  }

  // The budget covers the elements only; the window requests above are bounded by the time-out.
  TimePoint deadline = clock_.now() + timeBudget;
  std::vector<AXNode> nodes;
  Lane lane = ordinary;
  for (long long processed = 0; processed < maxNodes; ++processed) {
    if (clock_.now() >= deadline) break;
    // Appending children may move the lane's storage: `entry` is not used after the first append.
    const WalkEntry* next = queue.next(lane);
    if (!next) break;
    const WalkEntry& entry = *next;
    auto values = ax_.copyAttributes(entry.element, attributes);
    if (values.size() != attributes.size()) continue;

    auto* roleName = values[role].string();
    auto* point = values[position].point();
    auto* extent = values[size].size();
    // What the application does not show is off screen, whatever lies at its place. A row
    // scrolled out of a list has a size but no place at all, and is counted all the same.
    const bool isHidden = values[hidden].boolean() && *values[hidden].boolean();
    const Rect clip = isHidden ? Rect::zero() : entry.clip;
    Rect frame = point && extent                ? Rect(*point, *extent)
                 : extent && isHidden && !point ? Rect::zero()
                                                : Rect::null();

    if (!frame.isNull()) {
      AXNode node;
      auto* subroleName = values[subrole].string();
      bool isSecure = (roleName && *roleName == kAXSecureTextFieldRole) ||
                      (subroleName && *subroleName == kAXSecureTextFieldRole);
      if (auto* v = nonEmptyString(values[value]); v && !isSecure) node.value = std::move(*v);
      if (auto* t = nonEmptyString(values[title])) node.labels.push_back(std::move(*t));
      if (auto* d = nonEmptyString(values[description])) node.labels.push_back(std::move(*d));
      if (node.value || !node.labels.empty()) {
        node.element = entry.element;
        node.pid = pid;
        node.frame = frame;
        node.clip = clip;
        node.windowFrame = entry.windowFrame;
        // Folded here, on the walk's own thread, rather than on every search pass.
        node.foldTexts();
        nodes.push_back(std::move(node));
      }
    }

    // A GTK 3 viewport scrolled away from its origin loses its own place and showing state while
    // its rows keep theirs: an element without a place hides nothing inside it.
    const bool isPlaceless = isHidden && extent && !point;
    Rect childClip = isPlaceless ? entry.clip : clip;
    if (roleName && *roleName == kAXScrollAreaRole && !frame.isNull()) {
      childClip = clip.intersection(frame);
      // A scroll area wholly outside the visible region hides everything inside it.
      if (childClip.isNull()) childClip = Rect::zero();
    }
    auto* kids = std::get_if<AXArray>(&values[children].storage);
    if (kids && holdsOnlyElements(*kids)) {
      const Rect windowFrame = entry.windowFrame;
      const Lane kidsLane = childLane(lane, roleName, isHidden);
      for (auto& child : *kids)
        queue.push(kidsLane,
                   {std::move(std::get<AXElement>(child.storage)), childClip, windowFrame});
    }
  }
  return nodes;
}

}  // namespace tarvolen
