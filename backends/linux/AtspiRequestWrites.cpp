// Attribute writes and actions of one request.
#include <algorithm>
#include <cctype>

#include "backends/linux/AtspiRequest.h"

namespace tarvolen::linux_backend {

AXError AtspiRequest::doAction(const std::vector<std::string>& names) {
  if (!hasInterface("Action")) return AXError::actionUnsupported;
  AtspiAction* action = ATSPI_ACTION(obj_);
  int count = 0;
  if (!call([&](GError** e) { count = atspi_action_get_n_actions(action, e); }))
    return AXError::cannotComplete;
  std::vector<std::string> available;
  for (int i = 0; i < count; ++i) {
    gchar* raw = nullptr;
    if (!call([&](GError** e) { raw = atspi_action_get_action_name(action, i, e); }))
      return AXError::cannotComplete;
    std::string name = raw ? raw : "";
    g_free(raw);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    available.push_back(name);
  }
  for (const std::string& wanted : names) {
    auto found = std::find(available.begin(), available.end(), wanted);
    if (found == available.end()) continue;
    int index = static_cast<int>(found - available.begin());
    gboolean done = FALSE;
    if (!call([&](GError** e) { done = atspi_action_do_action(action, index, e); }))
      return AXError::cannotComplete;
    return done ? AXError::success : AXError::cannotComplete;
  }
  return AXError::actionUnsupported;
}

AXError AtspiRequest::perform(const std::string& action) {
  if (!obj_) return AXError::cannotComplete;
  if (action == "AXPress") return doAction({"press", "click", "activate", "jump"});
  if (action == "AXScrollToVisible") return scrollToVisible();
  return AXError::actionUnsupported;
}

AXError AtspiRequest::scrollToVisible() {
  if (!hasInterface("Component")) return AXError::actionUnsupported;
  gboolean done = FALSE;
  if (!call([&](GError** e) {
        done = atspi_component_scroll_to(ATSPI_COMPONENT(obj_), ATSPI_SCROLL_ANYWHERE, e);
      }))
    return AXError::cannotComplete;
  return done ? AXError::success : AXError::cannotComplete;
}

AXError AtspiRequest::write(const std::string& attribute, const AXValue& value) {
  if (!obj_) return AXError::cannotComplete;
  if (attribute == "AXValue") return writeValue(value);
  if (attribute == "AXSelectedRows") return writeSelectedRows(value);
  if (attribute == "AXDisclosing") return writeDisclosing(value);
  return AXError::attributeUnsupported;
}

AXError AtspiRequest::writeValue(const AXValue& value) {
  const double* number = value.number();
  if (!number || !hasInterface("Value")) return AXError::attributeUnsupported;
  double target = *number;
  if (role() == ATSPI_ROLE_SCROLL_BAR) {
    auto range = valueRange();
    if (!range) return AXError::cannotComplete;
    target = range->min + std::clamp(*number, 0.0, 1.0) * (range->max - range->min);
  }
  gboolean done = FALSE;
  if (!call(
          [&](GError** e) { done = atspi_value_set_current_value(ATSPI_VALUE(obj_), target, e); }))
    return AXError::cannotComplete;
  return done ? AXError::success : AXError::cannotComplete;
}

AXError AtspiRequest::writeSelectedRows(const AXValue& value) {
  const AXArray* rows = value.array();
  if (!rows || !hasInterface("Selection")) return AXError::attributeUnsupported;
  AtspiSelection* selection = ATSPI_SELECTION(obj_);
  gboolean cleared = FALSE;
  if (!call([&](GError** e) { cleared = atspi_selection_clear_selection(selection, e); }))
    return AXError::cannotComplete;
  for (const AXValue& row : *rows) {
    const AXElement* element = row.element();
    const AtspiElement* e = element ? element->as<AtspiElement>() : nullptr;
    if (!e || !e->accessible()) return AXError::illegalArgument;
    int index = -1;
    if (!call([&](GError** err) {
          index = atspi_accessible_get_index_in_parent(e->accessible(), err);
        }) ||
        index < 0)
      return AXError::cannotComplete;
    gboolean selected = FALSE;
    if (!call([&](GError** err) {
          selected = atspi_selection_select_child(selection, index, err);
        }) ||
        !selected)
      return AXError::cannotComplete;
  }
  return AXError::success;
}

AXError AtspiRequest::writeDisclosing(const AXValue& value) {
  const bool* wanted = value.boolean();
  if (!wanted) return AXError::illegalArgument;
  if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
  if (hasState(ATSPI_STATE_EXPANDED) == *wanted) return AXError::success;
  // The state differs from the wish, so a toggling action (a GTK expander's "activate") does what
  // is asked.
  std::vector<std::string> actions{*wanted ? "expand" : "collapse", "expand or contract", "toggle",
                                   "activate"};
  AXError result = doAction(actions);
  return result == AXError::actionUnsupported ? AXError::attributeUnsupported : result;
}

}  // namespace tarvolen::linux_backend
