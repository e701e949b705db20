// Attribute writes and actions of one request.
#include <gio/gio.h>

#include <algorithm>
#include <cctype>

#include "backends/linux/AtspiRequest.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kSelection = "org.a11y.atspi.Selection";

AXError outcome(std::optional<bool> done) {
  return done == true ? AXError::success : AXError::cannotComplete;
}

}  // namespace

AXError AtspiRequest::doAction(const std::vector<std::string>& names) {
  if (!hasInterface("Action")) return AXError::actionUnsupported;
  Variant count = property(kAction, "NActions");
  if (!count || !g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32))
    return AXError::cannotComplete;
  std::vector<std::string> available;
  for (int i = 0, n = g_variant_get_int32(count.get()); i < n; ++i) {
    Variant reply = call(kAction, "GetName", g_variant_new("(i)", i), "(s)");
    if (!reply) return AXError::cannotComplete;
    const gchar* raw = nullptr;
    g_variant_get(reply.get(), "(&s)", &raw);
    std::string name = raw ? raw : "";
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    available.push_back(name);
  }
  for (const std::string& wanted : names) {
    auto found = std::find(available.begin(), available.end(), wanted);
    if (found == available.end()) continue;
    int index = static_cast<int>(found - available.begin());
    return outcome(callForBoolean(kAction, "DoAction", g_variant_new("(i)", index)));
  }
  return AXError::actionUnsupported;
}

AXError AtspiRequest::perform(const std::string& action) {
  if (element_.isMissing()) return AXError::cannotComplete;
  if (action == "AXPress") return doAction({"press", "click", "activate", "jump"});
  if (action == "AXScrollToVisible") return scrollToVisible();
  return AXError::actionUnsupported;
}

AXError AtspiRequest::scrollToVisible() {
  if (!hasInterface("Component")) return AXError::actionUnsupported;
  return outcome(callForBoolean("org.a11y.atspi.Component", "ScrollTo",
                                g_variant_new("(u)", guint32(ATSPI_SCROLL_ANYWHERE))));
}

AXError AtspiRequest::write(const std::string& attribute, const AXValue& value) {
  if (element_.isMissing()) return AXError::cannotComplete;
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
  Variant reply = call(
      "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.atspi.Value", "CurrentValue", g_variant_new_double(target)));
  return reply ? AXError::success : AXError::cannotComplete;
}

AXError AtspiRequest::writeSelectedRows(const AXValue& value) {
  const AXArray* rows = value.array();
  if (!rows || !hasInterface("Selection")) return AXError::attributeUnsupported;
  if (!callForBoolean(kSelection, "ClearSelection")) return AXError::cannotComplete;
  for (const AXValue& row : *rows) {
    const AXElement* element = row.element();
    const AtspiElement* e = element ? element->as<AtspiElement>() : nullptr;
    if (!e || e->isMissing()) return AXError::illegalArgument;
    Variant reply = AtspiRequest(*e, connection_)
                        .call("org.a11y.atspi.Accessible", "GetIndexInParent", nullptr, "(i)");
    if (!reply) return AXError::cannotComplete;
    gint32 index = -1;
    g_variant_get(reply.get(), "(i)", &index);
    if (index < 0) return AXError::cannotComplete;
    if (callForBoolean(kSelection, "SelectChild", g_variant_new("(i)", index)) != true)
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
