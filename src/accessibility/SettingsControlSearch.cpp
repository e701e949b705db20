#include "accessibility/SettingsControlSearch.h"

#include <string>
#include <vector>

#include "accessibility/AXElementAttributes.h"

namespace tarvolen {
namespace {

constexpr double kMessagingTimeout = 0.5;
constexpr int kMaxDepth = 24;

enum Slot : std::size_t { role, title, value, description, children, position, size, hidden };

const std::vector<std::string>& controlAttributes() {
  static const std::vector<std::string> attributes = {
      kAXRoleAttribute,     kAXTitleAttribute,    kAXValueAttribute, kAXDescriptionAttribute,
      kAXChildrenAttribute, kAXPositionAttribute, kAXSizeAttribute,  kAXHiddenAttribute,
  };
  return attributes;
}

class Search {
 public:
  Search(Accessibility& ax, Clock& clock, ProcessID pid, const FoldedQuery& query,
         TimePoint deadline)
      : ax_(ax), clock_(clock), pid_(pid), query_(query), deadline_(deadline) {}

  std::optional<AXNode> within(const AXElement& element, const Rect& clip, const Rect& windowFrame,
                               int depth) {
    auto values = shownValues(element, depth);
    if (!values) return std::nullopt;
    auto* point = (*values)[position].point();
    auto* extent = (*values)[size].size();
    const Rect frame = point && extent ? Rect(*point, *extent) : Rect::null();
    auto* roleName = (*values)[role].string();

    std::optional<AXNode> holder;
    if (!frame.isEmpty()) {
      AXNode node;
      if (auto* v = (*values)[value].string();
          v && !v->empty() && !(roleName && *roleName == kAXSecureTextFieldRole))
        node.value = *v;
      for (Slot slot : {title, description})
        if (auto* s = (*values)[slot].string(); s && !s->empty()) node.labels.push_back(*s);
      if (holdsQuery(node)) {
        node.element = element;
        node.pid = pid_;
        node.frame = frame;
        node.clip = clip;
        node.windowFrame = windowFrame;
        node.foldTexts();
        holder = std::move(node);
      }
    }

    Rect childClip = clip;
    if (roleName && *roleName == kAXScrollAreaRole && !frame.isNull()) {
      childClip = clip.intersection(frame);
      if (childClip.isNull()) childClip = Rect::zero();
    }
    // A list row named after its label is boxed whole, taller than the text the user reads: the
    // innermost element holding the query is the one to point at.
    for (auto& child : elementsOf((*values)[children]).value_or(std::vector<AXElement>{}))
      if (auto found = within(child, childClip, windowFrame, depth + 1)) return found;
    return holder;
  }

  // A notebook shows one page: the others keep their tabs on screen and everything below them
  // hidden. Picks the tab of the first page not shown that holds the query, as the user would to
  // see the control; true when one was picked.
  bool showPageHolding(const AXElement& element, int depth) {
    auto values = shownValues(element, depth);
    if (!values) return false;
    auto kids = elementsOf((*values)[children]).value_or(std::vector<AXElement>{});
    if (auto* roleName = (*values)[role].string(); roleName && *roleName == kAXTabGroupRole) {
      for (const auto& tab : kids) {
        auto tabValues = shownValues(tab, depth + 1);
        if (!tabValues) continue;
        for (const auto& page :
             elementsOf((*tabValues)[children]).value_or(std::vector<AXElement>{}))
          if (isHidden(ax_.copyAttribute(page, kAXHiddenAttribute)) && holdsText(page, depth + 2)) {
            ax_.setAttribute(element, kAXSelectedRowsAttribute, AXArray{AXValue(tab)});
            return true;
          }
      }
    }
    for (const auto& child : kids)
      if (showPageHolding(child, depth + 1)) return true;
    return false;
  }

 private:
  static bool isHidden(const AXValue& v) {
    auto* flag = v.boolean();
    return flag && *flag;
  }

  // The attributes of an element the pane shows, within the depth and the time budget.
  std::optional<std::vector<AXValue>> shownValues(const AXElement& element, int depth) {
    if (depth > kMaxDepth || clock_.now() >= deadline_) return std::nullopt;
    auto values = ax_.copyAttributes(element, controlAttributes());
    if (values.size() != controlAttributes().size()) return std::nullopt;
    // What the pane does not show is no control to point at.
    if (isHidden(values[hidden])) return std::nullopt;
    // GTK 4 lays out the pages it does not show as nothing at all, with everything inside them.
    if (auto* extent = values[size].size(); extent && extent->width == 0 && extent->height == 0)
      return std::nullopt;
    return values;
  }

  // Whether the query stands anywhere in this subtree, shown or not.
  bool holdsText(const AXElement& element, int depth) {
    if (depth > kMaxDepth || clock_.now() >= deadline_) return false;
    auto values = ax_.copyAttributes(element, controlAttributes());
    if (values.size() != controlAttributes().size()) return false;
    AXNode node;
    auto* roleName = values[role].string();
    if (auto* v = values[value].string(); v && !(roleName && *roleName == kAXSecureTextFieldRole))
      node.value = *v;
    for (Slot slot : {title, description})
      if (auto* s = values[slot].string()) node.labels.push_back(*s);
    if (holdsQuery(node)) return true;
    for (const auto& child : elementsOf(values[children]).value_or(std::vector<AXElement>{}))
      if (holdsText(child, depth + 1)) return true;
    return false;
  }

  bool holdsQuery(const AXNode& node) const {
    if (node.value && !findOccurrences(query_, *node.value, 1).empty()) return true;
    for (const auto& label : node.labels)
      if (!findOccurrences(query_, label, 1).empty()) return true;
    return false;
  }

  Accessibility& ax_;
  Clock& clock_;
  ProcessID pid_;
  const FoldedQuery& query_;
  TimePoint deadline_;
};

}  // namespace

std::optional<AXNode> findSettingsControl(Accessibility& ax, Clock& clock, ProcessID pid,
                                          const FoldedQuery& query, double timeBudget) {
  auto application = ax.applicationElement(pid);
  ax.setMessagingTimeout(application, kMessagingTimeout);
  Search search(ax, clock, pid, query, clock.now() + timeBudget);
  auto windows = copyElements(ax, application, kAXWindowsAttribute);
  auto shown = [&]() -> std::optional<AXNode> {
    for (auto& window : windows) {
      auto frame = copyFrame(ax, window);
      if (!frame) continue;
      if (auto found = search.within(window, *frame, *frame, 0)) return found;
    }
    return std::nullopt;
  };
  if (auto found = shown()) return found;
  // The control may be on a notebook page not shown: its tab is picked, and the page is searched
  // as soon as it shows, now or at the caller's next try.
  for (auto& window : windows)
    if (search.showPageHolding(window, 0)) return shown();
  return std::nullopt;
}

}  // namespace tarvolen
