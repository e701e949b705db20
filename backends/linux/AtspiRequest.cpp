#include "backends/linux/AtspiRequest.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>

#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

std::string shortInterfaceName(const char* name) {
  constexpr const char* prefix = "org.a11y.atspi.";
  std::size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0 ? std::string(name + n) : std::string(name);
}

}  // namespace

void VariantRelease::operator()(GVariant* value) const { g_variant_unref(value); }

AtspiRequest::AtspiRequest(const AtspiElement& element, AtspiConnection& connection,
                           std::optional<AtspiSnapshotNode> cached)
    : element_(element),
      connection_(connection),
      timeoutMs_(connection.callTimeoutMs(element.busName())),
      cached_(std::move(cached)) {
  if (cached_) interfaces_ = cached_->interfaces;
  stalled_ = element.isMissing() || connection_.isStalled(element.busName());
}

Variant AtspiRequest::call(const char* interface, const char* method, GVariant* parameters,
                           const char* replyType) {
  if (Variant reply; takePrefetched(method, reply)) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return reply;
  }
  if (stalled_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GVariant* reply =
      connection_.call(element_.busName(), element_.path(), interface, method, parameters,
                       replyType ? G_VARIANT_TYPE(replyType) : nullptr, timeoutMs_);
  if (!reply) stalled_ = connection_.isStalled(element_.busName());
  return Variant(reply);
}

Variant AtspiRequest::property(const char* interface, const char* name) {
  if (Variant value; takePrefetched(name, value)) return value;
  Variant reply =
      call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)");
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply.get(), "(v)", &value);
  return Variant(value);
}

std::optional<bool> AtspiRequest::callForBoolean(const char* interface, const char* method,
                                                 GVariant* parameters) {
  Variant reply = call(interface, method, parameters, "(b)");
  if (!reply) return std::nullopt;
  gboolean done = FALSE;
  g_variant_get(reply.get(), "(b)", &done);
  return done != FALSE;
}

AXElement AtspiRequest::elementFrom(GVariant* reference) const {
  const gchar* bus = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reference, "(&s&o)", &bus, &path);
  // A reference to another process (an embedded plug) has no known process id.
  ProcessID pid = element_.busName() == bus ? element_.pid() : 0;
  return AtspiElement::make(bus, path, pid);
}

AtspiRequest AtspiRequest::requestFor(const AXElement& element) {
  return AtspiRequest(*element.as<AtspiElement>(), connection_);
}

bool AtspiRequest::takePrefetched(const std::string& key, Variant& reply) {
  auto it = prefetched_.find(key);
  if (it == prefetched_.end()) return false;
  reply = std::move(it->second);
  prefetched_.erase(it);
  return true;
}

std::optional<AtspiRole> AtspiRequest::role() {
  if (!role_ && cached_) role_ = std::optional<AtspiRole>(cached_->role);
  if (!role_) {
    role_.emplace();
    if (Variant reply = call(kAccessible, "GetRole", nullptr, "(u)")) {
      guint32 r = 0;
      g_variant_get(reply.get(), "(u)", &r);
      *role_ = static_cast<AtspiRole>(r);
    }
  }
  return *role_;
}

std::optional<std::uint64_t> AtspiRequest::states() {
  if (!states_ && cached_) states_ = std::optional<std::uint64_t>(cached_->states);
  if (!states_) {
    states_.emplace();
    if (Variant reply = call(kAccessible, "GetState", nullptr, "(au)")) {
      Variant words(g_variant_get_child_value(reply.get(), 0));
      gsize count = 0;
      const auto* bits =
          static_cast<const guint32*>(g_variant_get_fixed_array(words.get(), &count, 4));
      std::uint64_t set = 0;
      for (gsize w = 0; w < count && w < 2; ++w) set |= std::uint64_t(bits[w]) << (32 * w);
      *states_ = set;
    }
  }
  return *states_;
}

bool AtspiRequest::hasState(AtspiStateType state) {
  auto s = states();
  return s && linux_backend::hasState(*s, state);
}

bool AtspiRequest::hasInterface(const char* name) {
  if (!interfaces_) {
    interfaces_.emplace();
    if (Variant reply = call(kAccessible, "GetInterfaces", nullptr, "(as)")) {
      GVariantIter* iter = nullptr;
      const gchar* entry = nullptr;
      g_variant_get(reply.get(), "(as)", &iter);
      while (g_variant_iter_next(iter, "&s", &entry))
        interfaces_->push_back(shortInterfaceName(entry));
      g_variant_iter_free(iter);
    }
  }
  return std::find(interfaces_->begin(), interfaces_->end(), name) != interfaces_->end();
}

std::optional<AtspiRequest::Extents> AtspiRequest::extents() {
  if (!extents_) {
    extents_.emplace();
    if (!hasInterface("Component")) return std::nullopt;
    Variant reply = call("org.a11y.atspi.Component", "GetExtents",
                         g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
    if (reply) {
      Extents e{};
      g_variant_get(reply.get(), "((iiii))", &e.x, &e.y, &e.width, &e.height);
      // GTK places widgets that are scrolled out of a list at G_MININT: such an element has no
      // position on the screen that could be boxed.
      if (e.width >= 0 && e.height >= 0 && e.x != G_MININT && e.y != G_MININT) *extents_ = e;
    }
  }
  return *extents_;
}

std::optional<std::vector<AXElement>> AtspiRequest::children() {
  std::vector<AXElement> result;
  if (cached_ && cached_->children) {
    result.reserve(cached_->children->size());
    for (const std::string& path : *cached_->children)
      if (AXElement child = AtspiElement::make(element_.busName(), path, element_.pid()))
        result.push_back(std::move(child));
    return result;
  }
  // One call for all children; elements that refuse it are asked child by child.
  if (Variant reply = call(kAccessible, "GetChildren", nullptr, "(a(so))")) {
    Variant list(g_variant_get_child_value(reply.get(), 0));
    result.reserve(g_variant_n_children(list.get()));
    for (gsize i = 0, n = g_variant_n_children(list.get()); i < n; ++i) {
      Variant reference(g_variant_get_child_value(list.get(), i));
      if (AXElement child = elementFrom(reference.get())) result.push_back(std::move(child));
    }
    return result;
  }
  if (stalled_) return std::nullopt;
  Variant count = property(kAccessible, "ChildCount");
  if (!count || !g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32)) return std::nullopt;
  int n = g_variant_get_int32(count.get());
  if (n < 0) return std::nullopt;
  result.reserve(n);
  for (int i = 0; i < n; ++i) {
    Variant reply = call(kAccessible, "GetChildAtIndex", g_variant_new("(i)", i), "((so))");
    if (!reply) return stalled_ ? std::nullopt : std::optional(std::move(result));
    Variant reference(g_variant_get_child_value(reply.get(), 0));
    if (AXElement child = elementFrom(reference.get())) result.push_back(std::move(child));
  }
  return result;
}

std::optional<std::string> AtspiRequest::text() {
  if (isPassword() || !hasInterface("Text")) return std::nullopt;
  Variant reply = call("org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)");
  if (!reply) return std::nullopt;
  const gchar* raw = nullptr;
  g_variant_get(reply.get(), "(&s)", &raw);
  return std::string(raw ? raw : "");
}

std::optional<double> AtspiRequest::number(const char* name) {
  Variant value = property("org.a11y.atspi.Value", name);
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_DOUBLE)) return std::nullopt;
  return g_variant_get_double(value.get());
}

std::optional<AtspiRequest::Range> AtspiRequest::valueRange() {
  if (!hasInterface("Value")) return std::nullopt;
  auto min = number("MinimumValue");
  auto max = min ? number("MaximumValue") : std::nullopt;
  auto current = max ? number("CurrentValue") : std::nullopt;
  if (!current) return std::nullopt;
  return Range{*min, *max, *current};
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
