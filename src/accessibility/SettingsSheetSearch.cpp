#include "accessibility/SettingsSheetSearch.h"

#include "accessibility/AXElementAttributes.h"

namespace tarvolen {
namespace {

constexpr double kMessagingTimeout = 0.5;
constexpr int kMaxTextDepth = 24;
constexpr int kMaxRoleDepth = 11;
constexpr int kSelectionTests = 6;
constexpr double kSelectionWait = 0.05;
constexpr double kExpansionWait = 0.1;

bool hasRole(Accessibility& ax, const AXElement& element, const RoleSet& roles) {
  auto role = copyString(ax, element, kAXRoleAttribute);
  return role && roles.count(*role) > 0;
}

}  // namespace

bool containsText(Accessibility& ax, const FoldedQuery& query, const AXElement& element,
                  const std::optional<AXElement>& excluded, int depth) {
  if (depth > kMaxTextDepth || (excluded && element == *excluded)) return false;
  for (const char* attribute : {kAXValueAttribute, kAXTitleAttribute, kAXDescriptionAttribute}) {
    auto text = copyString(ax, element, attribute);
    if (text && !findOccurrences(query, *text, 1).empty()) return true;
  }
  for (auto& child : copyElements(ax, element, kAXChildrenAttribute))
    if (containsText(ax, query, child, excluded, depth + 1)) return true;
  return false;
}

std::optional<AXElement> findFirstWithRole(Accessibility& ax, const AXElement& element,
                                           const RoleSet& roles, int depth) {
  if (depth > kMaxRoleDepth) return std::nullopt;
  for (auto& child : copyElements(ax, element, kAXChildrenAttribute)) {
    if (hasRole(ax, child, roles)) return child;
    if (auto found = findFirstWithRole(ax, child, roles, depth + 1)) return found;
  }
  return std::nullopt;
}

std::vector<AXElement> collectWithRole(Accessibility& ax, const std::vector<AXElement>& elements,
                                       const RoleSet& roles, int depth) {
  std::vector<AXElement> result;
  for (auto& element : elements) {
    if (hasRole(ax, element, roles)) result.push_back(element);
    if (depth + 1 <= kMaxRoleDepth) {
      auto nested =
          collectWithRole(ax, copyElements(ax, element, kAXChildrenAttribute), roles, depth + 1);
      result.insert(result.end(), nested.begin(), nested.end());
    }
  }
  return result;
}

bool expandOtherOutlines(Accessibility& ax, Clock& clock, const AXElement& sheet,
                         const AXElement& sidebar, const FoldedQuery& query) {
  auto outlines =
      collectWithRole(ax, copyElements(ax, sheet, kAXChildrenAttribute), {kAXOutlineRole}, 0);
  std::vector<AXElement> expanded;
  for (auto& outline : outlines) {
    if (outline == sidebar) continue;
    for (auto& row : copyElements(ax, outline, kAXRowsAttribute)) {
      auto disclosing = ax.copyAttribute(row, kAXDisclosingAttribute);
      if (auto* b = disclosing.boolean(); !b || *b) continue;
      if (ax.setAttribute(row, kAXDisclosingAttribute, true) == AXError::success)
        expanded.push_back(row);
    }
  }
  if (expanded.empty()) return false;
  clock.sleep(kExpansionWait);
  if (containsText(ax, query, sheet, sidebar, 0)) return true;
  for (auto& row : expanded) ax.setAttribute(row, kAXDisclosingAttribute, false);
  return false;
}

bool revealInSettingsSheet(Accessibility& ax, Clock& clock, ProcessID pid,
                           const FoldedQuery& query) {
  auto application = ax.applicationElement(pid);
  ax.setMessagingTimeout(application, kMessagingTimeout);

  std::optional<AXElement> sheet;
  for (auto& window : copyElements(ax, application, kAXWindowsAttribute)) {
    for (auto& child : copyElements(ax, window, kAXChildrenAttribute)) {
      if (copyString(ax, child, kAXRoleAttribute) == kAXSheetRole) {
        sheet = child;
        break;
      }
    }
    if (sheet) break;
  }
  if (!sheet) return false;

  auto sidebar = findFirstWithRole(ax, *sheet, {kAXOutlineRole, kAXTableRole}, 0);
  if (!sidebar) return false;
  if (containsText(ax, query, *sheet, sidebar, 0) ||
      expandOtherOutlines(ax, clock, *sheet, *sidebar, query))
    return true;

  auto rows = copyElements(ax, *sidebar, kAXRowsAttribute);
  if (rows.empty()) return false;
  // A search in vain must not leave the user on another row than the one they had chosen.
  AXValue chosen = ax.copyAttribute(*sidebar, kAXSelectedRowsAttribute);
  for (auto& row : rows) {
    ax.setAttribute(*sidebar, kAXSelectedRowsAttribute, AXArray{AXValue(row)});
    for (int test = 0; test < kSelectionTests; ++test) {
      clock.sleep(kSelectionWait);
      if (containsText(ax, query, *sheet, sidebar, 0)) return true;
    }
    if (expandOtherOutlines(ax, clock, *sheet, *sidebar, query)) return true;
  }
  if (chosen.array()) ax.setAttribute(*sidebar, kAXSelectedRowsAttribute, chosen);
  return false;
}

}  // namespace tarvolen
