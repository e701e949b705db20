#include "backends/linux/AtspiBusRead.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "backends/linux/AtspiBusTree.h"
#include "backends/linux/AtspiCallBatch.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

bool wants(const std::vector<std::string>& attributes, const char* name) {
  return std::find(attributes.begin(), attributes.end(), name) != attributes.end();
}

std::string shortInterfaceName(const char* name) {
  constexpr const char* prefix = "org.a11y.atspi.";
  std::size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0 ? std::string(name + n) : std::string(name);
}

// Takes a reply's ownership, so that every early return releases it.
struct Reply {
  GVariant* v;
  explicit Reply(GVariant* reply) : v(reply) {}
  ~Reply() {
    if (v) g_variant_unref(v);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
};

}  // namespace

AtspiBusRead::AtspiBusRead(const AtspiElement& element, std::optional<AtspiSnapshotNode> node,
                           AtspiConnection& connection, int timeoutMs)
    : element_(element), node_(std::move(node)), connection_(connection), timeoutMs_(timeoutMs) {
  if (node_ && node_->children) childCount_ = static_cast<int>(node_->children->size());
}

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

bool AtspiBusRead::hasInterface(const char* name) const {
  return node_ && std::find(node_->interfaces.begin(), node_->interfaces.end(), name) !=
                      node_->interfaces.end();
}

bool AtspiBusRead::isTextReadable() const {
  return node_ && node_->role != ATSPI_ROLE_PASSWORD_TEXT && hasInterface("Text");
}

bool AtspiBusRead::hasPlainValue() const {
  return node_->role == ATSPI_ROLE_PASSWORD_TEXT || isTextReadable() ||
         (node_->role != ATSPI_ROLE_SCROLL_BAR && !hasInterface("Value"));
}

void AtspiBusRead::readStructure(GVariant** roleSlot, GVariant** statesSlot,
                                 GVariant** interfacesSlot, GVariant** propertiesSlot) {
  Reply role(std::exchange(*roleSlot, nullptr));
  Reply states(std::exchange(*statesSlot, nullptr));
  Reply interfaces(std::exchange(*interfacesSlot, nullptr));
  Reply properties(std::exchange(*propertiesSlot, nullptr));
  if (!role.v || !states.v || !interfaces.v || !properties.v) return;
  AtspiSnapshotNode node;
  guint32 r = 0;
  g_variant_get(role.v, "(u)", &r);
  node.role = static_cast<AtspiRole>(r);
  GVariant* bitsArray = g_variant_get_child_value(states.v, 0);
  gsize words = 0;
  const auto* bits =
      static_cast<const guint32*>(g_variant_get_fixed_array(bitsArray, &words, sizeof(guint32)));
  for (gsize w = 0; w < words && w < 2; ++w)
    node.states |= static_cast<std::uint64_t>(bits[w]) << (32 * w);
  g_variant_unref(bitsArray);
  GVariantIter* names = nullptr;
  g_variant_get(interfaces.v, "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name))
    node.interfaces.push_back(shortInterfaceName(name));
  g_variant_iter_free(names);
  GVariant* dict = g_variant_get_child_value(properties.v, 0);
  const gchar* text = nullptr;
  if (g_variant_lookup(dict, "Name", "&s", &text)) node.name = text;
  if (g_variant_lookup(dict, "Description", "&s", &text)) node.description = text;
  gint32 count = -1;
  if (g_variant_lookup(dict, "ChildCount", "i", &count)) childCount_ = count;
  g_variant_unref(dict);
  node_ = std::move(node);
}

std::vector<std::string> AtspiBusRead::readChildren(int count) {
  if (count <= 0) return {};
  if (count > kLargeContainer)
    return childPathsInView(connection_.bus(), element_.busName(), element_.path(), count,
                            timeoutMs_);
  auto paths = childPaths(connection_.bus(), element_.busName(), element_.path(), timeoutMs_);
  if (!paths) stalled_ = true;
  return paths ? std::move(*paths) : std::vector<std::string>{};
}

AXValue AtspiBusRead::hidden() const {
  // A row scrolled out of a GTK list still claims to be showing.
  if (placeless_) return true;
  auto keeps = connection_.keepsShowingState(element_.busName());
  if (!keeps) return AXError::cannotComplete;
  if (!*keeps) return AXError::attributeUnsupported;
  // Browsers keep content scrolled away inside a box, and background tabs, visible but not
  // showing; their extents still lie over what is on screen.
  return !((node_->states >> ATSPI_STATE_SHOWING) & 1);
}

std::optional<std::vector<AXValue>> AtspiBusRead::read(const std::vector<std::string>& attributes) {
  const bool wantsFrame = wants(attributes, "AXPosition") || wants(attributes, "AXSize") ||
                          wants(attributes, "AXHidden");
  const bool wantsText = wants(attributes, "AXValue");
  const bool wantsChildren = wants(attributes, "AXChildren");
  stalled_ = connection_.isStalled(element_.busName());
  bool childrenKnown = node_ && node_->children;
  std::vector<std::string> children;
  if (!stalled_) {
    AtspiCallBatch batch(connection_.bus(), element_.busName(), timeoutMs_);
    const std::string& path = element_.path();
    GVariant** role = nullptr;
    GVariant** states = nullptr;
    GVariant** interfaces = nullptr;
    GVariant** properties = nullptr;
    GVariant** count = nullptr;
    if (!node_) {
      role = batch.send(path, "org.a11y.atspi.Accessible", "GetRole", nullptr, "(u)");
      states = batch.send(path, "org.a11y.atspi.Accessible", "GetState", nullptr, "(au)");
      interfaces = batch.send(path, "org.a11y.atspi.Accessible", "GetInterfaces", nullptr, "(as)");
      properties = batch.send(path, "org.freedesktop.DBus.Properties", "GetAll",
                              g_variant_new("(s)", "org.a11y.atspi.Accessible"), "(a{sv})");
    } else if (wantsChildren && !childrenKnown) {
      count = batch.send(path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.a11y.atspi.Accessible", "ChildCount"), "(v)");
    }
    GVariant** extents = nullptr;
    if (wantsFrame && (!node_ || hasInterface("Component")))
      extents = batch.send(path, "org.a11y.atspi.Component", "GetExtents",
                           g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
    GVariant** text = nullptr;
    if (wantsText && isTextReadable())
      text =
          batch.send(path, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)");
    GVariant** toolkit = nullptr;
    GVariant** version = nullptr;
    if (wants(attributes, "AXHidden") && !connection_.keepsShowingState(element_.busName())) {
      const char* root = "/org/a11y/atspi/accessible/root";
      toolkit =
          batch.send(root, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.a11y.atspi.Application", "ToolkitName"), "(v)");
      version = batch.send(root, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.atspi.Application", "Version"), "(v)");
    }
    batch.wait();
    stalled_ = batch.timedOut();
    if (toolkit && !stalled_) connection_.noteToolkit(element_.busName(), *toolkit, *version);
    if (role) readStructure(role, states, interfaces, properties);
    if (count && *count) {
      GVariant* value = nullptr;
      g_variant_get(*count, "(v)", &value);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
        childCount_ = g_variant_get_int32(value);
      g_variant_unref(value);
    }
    if (extents && *extents) {
      gint32 x = 0, y = 0, w = 0, h = 0;
      g_variant_get(*extents, "((iiii))", &x, &y, &w, &h);
      // GTK places widgets that are scrolled out of a list at G_MININT: such an element has no
      // position on the screen that could be boxed.
      if (w >= 0 && h >= 0) {
        if (x == G_MININT || y == G_MININT) {
          placeless_ = true;
          placelessSize_ = Size{double(w), double(h)};
        } else {
          frame_ = Rect(x, y, w, h);
        }
      }
    }
    if (text && *text) {
      const gchar* raw = nullptr;
      g_variant_get(*text, "(&s)", &raw);
      text_ = raw ? raw : "";
    }
    if (node_ && wantsText && !hasPlainValue()) return std::nullopt;
    if (!stalled_ && node_) {
      // What needed the structure first: the text of an element just read, and its children.
      if (wantsText && !text && isTextReadable()) {
        AtspiCallBatch second(connection_.bus(), element_.busName(), timeoutMs_);
        GVariant** later = second.send(path, "org.a11y.atspi.Text", "GetText",
                                       g_variant_new("(ii)", 0, -1), "(s)");
        if (wantsChildren && !childrenKnown) children = readChildren(childCount_);
        second.wait();
        stalled_ = stalled_ || second.timedOut();
        if (*later) {
          const gchar* raw = nullptr;
          g_variant_get(*later, "(&s)", &raw);
          text_ = raw ? raw : "";
        }
      } else if (wantsChildren && !childrenKnown) {
        children = readChildren(childCount_);
      }
    }
    if (stalled_) connection_.noteStalled(element_.busName());
  }
  if (childrenKnown) children = *node_->children;
  const bool structure = node_.has_value();

  std::vector<AXValue> values;
  values.reserve(attributes.size());
  const AXValue failed = stalled_ || !structure ? AXError::cannotComplete : AXError::noValue;
  for (const std::string& a : attributes) {
    if (!structure) {
      values.push_back(AXError::cannotComplete);
    } else if (a == "AXRole") {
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
      if (stalled_ && !childrenKnown) {
        values.push_back(AXError::cannotComplete);
        continue;
      }
      AXArray kids;
      kids.reserve(children.size());
      for (std::string& path : children)
        if (AXElement kid = AtspiElement::make(element_.busName(), std::move(path), element_.pid()))
          kids.push_back(std::move(kid));
      values.push_back(std::move(kids));
    } else if (a == "AXValue") {
      if (node_->role == ATSPI_ROLE_PASSWORD_TEXT)
        values.push_back(AXError::noValue);
      else if (text_)
        values.push_back(*text_);
      else
        values.push_back(failed);
    } else if (a == "AXPosition") {
      values.push_back(frame_ ? AXValue(frame_->origin) : failed);
    } else if (a == "AXSize") {
      values.push_back(frame_           ? AXValue(frame_->size)
                       : placelessSize_ ? AXValue(*placelessSize_)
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
