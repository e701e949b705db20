#include "backends/linux/AtspiRequest.h"

#include <algorithm>
#include <memory>

namespace tarvolen::linux_backend {

AtspiRequest::AtspiRequest(const AtspiElement& element, AtspiConnection& connection, int timeoutMs,
                           std::optional<AtspiSnapshotNode> cached)
    : element_(element),
      connection_(connection),
      obj_(element.accessible()),
      timeoutMs_(timeoutMs),
      cached_(std::move(cached)) {
  if (cached_) interfaces_ = cached_->interfaces;
  stalled_ = connection_.isStalled(element.busName());
}

AtspiRequest::~AtspiRequest() {
  if (states_) g_object_unref(states_);
}

// Some libatspi calls report no error at all; a failure that took the whole time-out is taken as
// an application that does not answer.
void AtspiRequest::noteFailure(std::chrono::steady_clock::time_point start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed >= std::chrono::milliseconds(timeoutMs_ * 9 / 10)) {
    stalled_ = true;
    connection_.noteStalled(element_.busName());
  }
}

AXElement AtspiRequest::wrap(AtspiAccessible* owned) const {
  if (!owned) return AXElement();
  return AXElement(std::make_shared<const AtspiElement>(owned, element_.pid()));
}

AtspiRequest AtspiRequest::requestFor(const AXElement& element) {
  return AtspiRequest(*element.as<AtspiElement>(), connection_, timeoutMs_);
}

bool AtspiRequest::hasState(AtspiStateType state) {
  AtspiStateSet* s = states();
  return s && atspi_state_set_contains(s, state);
}

bool AtspiRequest::hasInterface(const char* name) {
  if (!interfaces_) {
    interfaces_.emplace();
    if (stalled_) return false;
    auto start = std::chrono::steady_clock::now();
    GArray* list = atspi_accessible_get_interfaces(obj_);
    if (!list || list->len == 0) noteFailure(start);
    if (!list) return false;
    for (guint i = 0; i < list->len; ++i) {
      gchar* entry = g_array_index(list, gchar*, i);
      if (entry) interfaces_->push_back(entry);
      g_free(entry);
    }
    g_array_free(list, TRUE);
  }
  return std::find(interfaces_->begin(), interfaces_->end(), name) != interfaces_->end();
}

bool AtspiRequest::keepsShowingState() {
  // GTK 4 sets showing on its windows only; libatspi keeps the toolkit per application.
  gchar* name = nullptr;
  gchar* version = nullptr;
  call([&](GError** e) { name = atspi_accessible_get_toolkit_name(obj_, e); });
  if (name) call([&](GError** e) { version = atspi_accessible_get_toolkit_version(obj_, e); });
  bool keeps = name && !(std::string(name) == "GTK" && version && version[0] == '4');
  g_free(name);
  g_free(version);
  return keeps;
}

std::optional<AtspiRole> AtspiRequest::role() {
  if (!role_ && cached_) role_ = std::optional<AtspiRole>(cached_->role);
  if (!role_) {
    AtspiRole r = ATSPI_ROLE_INVALID;
    bool ok = call([&](GError** e) { r = atspi_accessible_get_role(obj_, e); });
    role_ = ok ? std::optional<AtspiRole>(r) : std::nullopt;
  }
  return *role_;
}

AtspiStateSet* AtspiRequest::states() {
  if (!statesRead_ && cached_) {
    statesRead_ = true;
    states_ = atspi_state_set_new(nullptr);
    for (int bit = 0; bit < 64; ++bit)
      if ((cached_->states >> bit) & 1)
        atspi_state_set_add(states_, static_cast<AtspiStateType>(bit));
  }
  if (!statesRead_ && !stalled_) {
    statesRead_ = true;
    auto start = std::chrono::steady_clock::now();
    states_ = atspi_accessible_get_state_set(obj_);
    if (!states_ || atspi_state_set_is_empty(states_)) noteFailure(start);
  }
  return states_;
}

std::optional<AtspiRect> AtspiRequest::extents() {
  if (!extents_) {
    extents_ = std::optional<AtspiRect>();
    if (!hasInterface("Component")) return std::nullopt;
    AtspiRect* rect = nullptr;
    call([&](GError** e) {
      rect = atspi_component_get_extents(ATSPI_COMPONENT(obj_), ATSPI_COORD_TYPE_SCREEN, e);
    });
    if (rect) {
      // GTK places widgets that are scrolled out of a list at G_MININT: such an element has no
      // position on the screen that could be boxed.
      const bool placeless = rect->x == G_MININT || rect->y == G_MININT;
      if (rect->width >= 0 && rect->height >= 0) {
        if (placeless)
          placelessSize_ = Size{double(rect->width), double(rect->height)};
        else
          extents_ = *rect;
      }
      g_free(rect);
    }
  }
  return *extents_;
}

std::optional<std::vector<AXElement>> AtspiRequest::children() {
  if (cached_ && cached_->children) {
    std::vector<AXElement> result;
    result.reserve(cached_->children->size());
    for (const std::string& path : *cached_->children)
      if (AXElement child = AtspiElement::make(element_.busName(), path, element_.pid()))
        result.push_back(std::move(child));
    return result;
  }
  int count = -1;
  if (!call([&](GError** e) { count = atspi_accessible_get_child_count(obj_, e); }) || count < 0)
    return std::nullopt;
  std::vector<AXElement> result;
  result.reserve(count);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = nullptr;
    if (!call([&](GError** e) { child = atspi_accessible_get_child_at_index(obj_, i, e); }))
      return stalled_ ? std::nullopt : std::optional(std::move(result));
    if (child) result.push_back(wrap(child));
  }
  return result;
}

std::optional<std::string> AtspiRequest::text() {
  if (isPassword() || !hasInterface("Text")) return std::nullopt;
  gchar* raw = nullptr;
  if (!call([&](GError** e) { raw = atspi_text_get_text(ATSPI_TEXT(obj_), 0, -1, e); }) || !raw) {
    g_free(raw);
    return std::nullopt;
  }
  std::string result(raw);
  g_free(raw);
  return result;
}

std::optional<AtspiRequest::Range> AtspiRequest::valueRange() {
  if (!hasInterface("Value")) return std::nullopt;
  Range r{};
  AtspiValue* v = ATSPI_VALUE(obj_);
  if (!call([&](GError** e) { r.min = atspi_value_get_minimum_value(v, e); }) ||
      !call([&](GError** e) { r.max = atspi_value_get_maximum_value(v, e); }) ||
      !call([&](GError** e) { r.current = atspi_value_get_current_value(v, e); }))
    return std::nullopt;
  return r;
}

std::optional<AXElement> AtspiRequest::verticalScrollBar() {
  auto kids = children();
  if (!kids) return std::nullopt;
  std::optional<AXElement> tallest;
  double tallestRatio = 1;
  for (const AXElement& kid : *kids) {
    AtspiRequest child = requestFor(kid);
    if (child.role() != ATSPI_ROLE_SCROLL_BAR) continue;
    if (child.hasState(ATSPI_STATE_VERTICAL)) return kid;
    if (child.hasState(ATSPI_STATE_HORIZONTAL)) continue;
    // Without an orientation state, the bar that is taller than wide.
    if (auto e = child.extents();
        e && e->width > 0 && double(e->height) / e->width > tallestRatio) {
      tallestRatio = double(e->height) / e->width;
      tallest = kid;
    }
  }
  return tallest;
}

}  // namespace tarvolen::linux_backend
