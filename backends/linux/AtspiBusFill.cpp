#include "backends/linux/AtspiBusFill.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstring>

#include "backends/linux/AtspiCallBatch.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// The replies one item waits for in a round.
struct Sent {
  GVariant** role = nullptr;
  GVariant** states = nullptr;
  GVariant** interfaces = nullptr;
  GVariant** name = nullptr;
  GVariant** description = nullptr;
  GVariant** childCount = nullptr;
  GVariant** extents = nullptr;
  GVariant** text = nullptr;
  GVariant** current = nullptr;
  GVariant** minimum = nullptr;
  GVariant** maximum = nullptr;
  GVariant** children = nullptr;
  GVariant** count = nullptr;
};

void sendStructure(AtspiCallBatch& batch, const std::string& path, Sent& sent) {
  sent.role = batch.send(path, kAccessible, "GetRole", nullptr, "(u)");
  sent.states = batch.send(path, kAccessible, "GetState", nullptr, "(au)");
  sent.interfaces = batch.send(path, kAccessible, "GetInterfaces", nullptr, "(as)");
  sent.name = batch.sendProperty(path, kAccessible, "Name");
  sent.description = batch.sendProperty(path, kAccessible, "Description");
  sent.childCount = batch.sendProperty(path, kAccessible, "ChildCount");
}

// Sends what depends on the structure and is not known yet; false when nothing is left to ask.
bool sendLive(AtspiCallBatch& batch, const std::string& path, const AtspiSnapshotNode& node,
              AtspiWants wants, Sent& sent) {
  const AtspiLiveParts& live = node.live;
  bool sentAny = false;
  if (wants.frame && !live.extentsRead && hasInterface(node, "Component")) {
    sent.extents = batch.send(path, "org.a11y.atspi.Component", "GetExtents",
                              g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
    sentAny = true;
  }
  if (wants.text && !live.textRead && isTextReadable(node)) {
    sent.text =
        batch.send(path, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)");
    sentAny = true;
  }
  if (wants.text && !live.numberRead && hasNumberValue(node)) {
    sent.current = batch.sendProperty(path, "org.a11y.atspi.Value", "CurrentValue");
    if (node.role == ATSPI_ROLE_SCROLL_BAR) {
      sent.minimum = batch.sendProperty(path, "org.a11y.atspi.Value", "MinimumValue");
      sent.maximum = batch.sendProperty(path, "org.a11y.atspi.Value", "MaximumValue");
    }
    sentAny = true;
  }
  if (wants.children && !node.children && node.childCount < 0) {
    sent.count = batch.sendProperty(path, kAccessible, "ChildCount");
    sentAny = true;
  }
  if (wants.children && !node.children && node.childCount >= 0 &&
      node.childCount <= kLargeContainer) {
    sent.children = batch.send(path, kAccessible, "GetChildren", nullptr, "(a(so))");
    sentAny = true;
  }
  return sentAny;
}

std::optional<AtspiSnapshotNode> structureOf(const Sent& sent) {
  if (!*sent.role || !*sent.states || !*sent.interfaces) return std::nullopt;
  AtspiSnapshotNode node;
  guint32 role = 0;
  g_variant_get(*sent.role, "(u)", &role);
  node.role = static_cast<AtspiRole>(role);
  GVariant* bits = g_variant_get_child_value(*sent.states, 0);
  gsize words = 0;
  const auto* word =
      static_cast<const guint32*>(g_variant_get_fixed_array(bits, &words, sizeof(guint32)));
  for (gsize w = 0; w < words && w < 2; ++w) node.states |= std::uint64_t(word[w]) << (32 * w);
  g_variant_unref(bits);
  GVariantIter* names = nullptr;
  g_variant_get(*sent.interfaces, "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name))
    node.interfaces.push_back(shortInterfaceName(name));
  g_variant_iter_free(names);
  for (auto [reply, into] :
       {std::pair{*sent.name, &node.name}, std::pair{*sent.description, &node.description}}) {
    if (GVariant* text = AtspiCallBatch::propertyValue(reply, "s")) {
      *into = g_variant_get_string(text, nullptr);
      g_variant_unref(text);
    }
  }
  if (GVariant* count = AtspiCallBatch::propertyValue(*sent.childCount, "i")) {
    node.childCount = g_variant_get_int32(count);
    g_variant_unref(count);
  }
  // Most elements are leaves: asking them for their children would be one call in nine.
  if (node.childCount == 0) node.children.emplace();
  return node;
}

void takeLive(const Sent& sent, AtspiSnapshotNode& node) {
  AtspiLiveParts& live = node.live;
  if (sent.extents) {
    live.extentsRead = true;
    if (*sent.extents) {
      gint32 x = 0, y = 0, w = 0, h = 0;
      g_variant_get(*sent.extents, "((iiii))", &x, &y, &w, &h);
      // GTK places widgets that are scrolled out of a list at G_MININT: such an element has no
      // position on the screen that could be boxed.
      if (w >= 0 && h >= 0 && (x == G_MININT || y == G_MININT))
        live.placelessSize = Size{double(w), double(h)};
      else if (w >= 0 && h >= 0)
        live.frame = Rect(x, y, w, h);
    }
  }
  if (sent.text) {
    live.textRead = true;
    const gchar* raw = nullptr;
    if (*sent.text) g_variant_get(*sent.text, "(&s)", &raw);
    if (*sent.text) live.text = raw ? raw : "";
  }
  if (sent.current) {
    live.numberRead = true;
    auto current = AtspiCallBatch::numberValue(*sent.current);
    if (current && !sent.minimum) {
      live.number = current;
    } else if (auto min = sent.minimum ? AtspiCallBatch::numberValue(*sent.minimum) : std::nullopt,
               max = sent.maximum ? AtspiCallBatch::numberValue(*sent.maximum) : std::nullopt;
               current && min && max) {
      // The scrolled fraction, as the logic computes content offsets from it.
      live.number = *max <= *min ? 0.0 : std::clamp((*current - *min) / (*max - *min), 0.0, 1.0);
    }
  }
  if (GVariant* count = sent.count ? AtspiCallBatch::propertyValue(*sent.count, "i") : nullptr) {
    node.childCount = g_variant_get_int32(count);
    g_variant_unref(count);
  }
  if (sent.children && *sent.children) {
    std::vector<std::string> paths;
    GVariantIter* iter = nullptr;
    g_variant_get(*sent.children, "(a(so))", &iter);
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", nullptr, &path)) paths.emplace_back(path);
    g_variant_iter_free(iter);
    node.childCount = static_cast<int>(paths.size());
    node.children = std::move(paths);
  }
}

}  // namespace

bool hasInterface(const AtspiSnapshotNode& node, const char* name) {
  return std::find(node.interfaces.begin(), node.interfaces.end(), name) != node.interfaces.end();
}

bool isTextReadable(const AtspiSnapshotNode& node) {
  return node.role != ATSPI_ROLE_PASSWORD_TEXT && hasInterface(node, "Text");
}

bool hasNumberValue(const AtspiSnapshotNode& node) {
  return node.role != ATSPI_ROLE_PASSWORD_TEXT && !isTextReadable(node) &&
         (node.role == ATSPI_ROLE_SCROLL_BAR || hasInterface(node, "Value"));
}

bool fillNodes(const AtspiRoute& route, std::vector<AtspiFillItem>& items, AtspiWants wants,
               int timeoutMs) {
  for (int round = 0; round < 2; ++round) {
    AtspiCallBatch batch(route, timeoutMs);
    std::vector<Sent> sent(items.size());
    bool any = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      AtspiFillItem& item = items[i];
      if (round == 0 && !item.node) {
        sendStructure(batch, item.path, sent[i]);
        // Extents need no structure: asking at once saves the element a round trip.
        if (wants.frame)
          sent[i].extents =
              batch.send(item.path, "org.a11y.atspi.Component", "GetExtents",
                         g_variant_new("(u)", guint32(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
        any = true;
      } else if (item.node) {
        any = sendLive(batch, item.path, *item.node, wants, sent[i]) || any;
      }
    }
    if (!any) return true;
    batch.wait();
    if (batch.timedOut()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (sent[i].role) items[i].node = structureOf(sent[i]);
      if (items[i].node) takeLive(sent[i], *items[i].node);
    }
  }
  return true;
}

}  // namespace tarvolen::linux_backend
