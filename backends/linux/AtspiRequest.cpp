#include "backends/linux/AtspiRequest.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdint>

#include "backends/linux/AtspiBusTree.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

// UTF-16 offsets of a UTF-8 text to the code point offsets AT-SPI counts; absent past the end.
std::optional<int> codePointOffset(const std::string& text, std::int64_t utf16Offset) {
  std::int64_t units = 0;
  int points = 0;
  std::size_t i = 0;
  while (units < utf16Offset) {
    if (i >= text.size()) return std::nullopt;
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;
    i += bytes;
    ++points;
  }
  if (units != utf16Offset) return std::nullopt;  // inside a surrogate pair
  return points;
}

// The object path of a reference of `busName`'s application; empty for none or another's.
std::string referencedPath(GVariant* reference, const std::string& busName) {
  const gchar* bus = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reference, "(&s&o)", &bus, &path);
  if (bus && *bus && busName != bus) return {};
  if (!path || std::string(path) == kNullPath) return {};
  return path;
}

}  // namespace

AtspiRequest::AtspiRequest(const AtspiElement& element, AtspiRoute route, int timeoutMs,
                           std::optional<AtspiSnapshotNode> cached)
    : element_(element), route_(std::move(route)), timeoutMs_(timeoutMs), node_(std::move(cached)) {
  read_ = node_.has_value();
}

bool AtspiRequest::covers(const std::string& attribute) {
  return attribute == "AXParent" || attribute == "AXVerticalScrollBar" ||
         attribute == "AXContentSize" || attribute == "AXRows" || attribute == "AXSelectedRows" ||
         attribute == "AXDisclosing";
}

AXValue AtspiRequest::read(const std::string& attribute) {
  if (stalled_) return AXError::cannotComplete;
  if (attribute == "AXParent") return readParent();
  if (attribute == "AXVerticalScrollBar") return readVerticalScrollBar();
  if (attribute == "AXContentSize") return readContentSize();
  if (attribute == "AXRows") return readRows();
  if (attribute == "AXSelectedRows") return readSelectedRows();
  if (attribute == "AXDisclosing") return readDisclosing();
  return AXError::attributeUnsupported;
}

const AtspiSnapshotNode* AtspiRequest::node(AtspiWants wants) {
  if (stalled_ || (read_ && !node_)) return node_ ? &*node_ : nullptr;
  read_ = true;
  std::vector<AtspiFillItem> items{{element_.path(), std::move(node_)}};
  stalled_ = !fillNodes(route_, items, wants, timeoutMs_);
  node_ = std::move(items[0].node);
  return node_ ? &*node_ : nullptr;
}

bool AtspiRequest::hasState(AtspiStateType state) {
  const AtspiSnapshotNode* n = node();
  return n && ((n->states >> state) & 1);
}

std::optional<std::vector<std::string>> AtspiRequest::children() {
  const AtspiSnapshotNode* n = node({.children = true});
  if (!n) return std::nullopt;
  if (n->children) return n->children;
  // GTK finds each child of a big container by walking its siblings: the ones in view are enough.
  if (n->childCount > kLargeContainer)
    return childPathsInView(route_, element_.path(), n->childCount, timeoutMs_);
  return std::nullopt;
}

std::optional<std::vector<AtspiFillItem>> AtspiRequest::childNodes(bool frame) {
  auto paths = children();
  if (!paths) return std::nullopt;
  std::vector<AtspiFillItem> items;
  items.reserve(paths->size());
  for (std::string& path : *paths) items.push_back({std::move(path), std::nullopt});
  if (!fillNodes(route_, items, AtspiWants{.frame = frame}, timeoutMs_)) {
    stalled_ = true;
    return std::nullopt;
  }
  return items;
}

GVariant* AtspiRequest::call(const char* interface, const char* method, GVariant* parameters,
                             const char* replyType) {
  if (stalled_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  return AtspiCallBatch::callOne(route_, timeoutMs_, element_.path(), interface, method, parameters,
                                 replyType, stalled_);
}

AXElement AtspiRequest::element(const std::string& path) const {
  return AtspiElement::make(element_.busName(), path, element_.pid());
}

AXValue AtspiRequest::readParent() {
  GVariant* reply = call(kProperties, "Get", g_variant_new("(ss)", kAccessible, "Parent"), "(v)");
  if (!reply) return AXError::cannotComplete;
  GVariant* value = AtspiCallBatch::propertyValue(reply, "(so)");
  g_variant_unref(reply);
  std::string path = value ? referencedPath(value, element_.busName()) : std::string();
  if (value) g_variant_unref(value);
  // An application's parent is the registry's desktop, which is no element.
  if (path.empty()) return AXError::noValue;
  return element(path);
}

AXValue AtspiRequest::readRows() {
  auto kids = childNodes(false);
  if (!kids) return AXError::cannotComplete;
  AXArray rows;
  for (const AtspiFillItem& kid : *kids)
    if (kid.node && isRowRole(kid.node->role)) rows.push_back(element(kid.path));
  return rows;
}

AXValue AtspiRequest::readSelectedRows() {
  const AtspiSnapshotNode* n = node();
  if (!n || !hasInterface(*n, "Selection"))
    return stalled_ ? AXError::cannotComplete : AXError::attributeUnsupported;
  constexpr const char* kSelection = "org.a11y.atspi.Selection";
  GVariant* reply =
      call(kProperties, "Get", g_variant_new("(ss)", kSelection, "NSelectedChildren"), "(v)");
  if (!reply) return AXError::cannotComplete;
  GVariant* value = AtspiCallBatch::propertyValue(reply, "i");
  g_variant_unref(reply);
  const gint32 count = value ? g_variant_get_int32(value) : 0;
  if (value) g_variant_unref(value);
  AtspiCallBatch batch(route_, timeoutMs_);
  std::vector<GVariant**> selected;
  for (gint32 i = 0; i < count; ++i)
    selected.push_back(batch.send(element_.path(), kSelection, "GetSelectedChild",
                                  g_variant_new("(i)", i), "((so))"));
  batch.wait();
  if (batch.timedOut()) {
    stalled_ = true;
    return AXError::cannotComplete;
  }
  AXArray rows;
  for (GVariant** child : selected) {
    if (!*child) return AXError::cannotComplete;
    GVariant* reference = g_variant_get_child_value(*child, 0);
    std::string path = referencedPath(reference, element_.busName());
    g_variant_unref(reference);
    if (!path.empty()) rows.push_back(element(path));
  }
  return rows;
}

AXValue AtspiRequest::readDisclosing() {
  if (!node()) return AXError::cannotComplete;
  if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
  return hasState(ATSPI_STATE_EXPANDED);
}

std::optional<AXElement> AtspiRequest::verticalScrollBar() {
  auto kids = childNodes(true);
  if (!kids) return std::nullopt;
  std::optional<AXElement> tallest;
  double tallestRatio = 1;
  for (const AtspiFillItem& kid : *kids) {
    if (!kid.node || kid.node->role != ATSPI_ROLE_SCROLL_BAR) continue;
    const std::uint64_t states = kid.node->states;
    if ((states >> ATSPI_STATE_VERTICAL) & 1) return element(kid.path);
    if ((states >> ATSPI_STATE_HORIZONTAL) & 1) continue;
    // Without an orientation state, the bar that is taller than wide.
    if (const auto& f = kid.node->live.frame;
        f && f->size.width > 0 && f->size.height / f->size.width > tallestRatio) {
      tallestRatio = f->size.height / f->size.width;
      tallest = element(kid.path);
    }
  }
  return tallest;
}

AXValue AtspiRequest::readVerticalScrollBar() {
  const AtspiSnapshotNode* n = node();
  if (!n) return AXError::cannotComplete;
  if (n->role != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
  auto bar = verticalScrollBar();
  if (!bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return *bar;
}

std::optional<AtspiRequest::Range> AtspiRequest::valueRange(const std::string& path) {
  constexpr const char* kValue = "org.a11y.atspi.Value";
  AtspiCallBatch batch(route_, timeoutMs_);
  auto get = [&](const char* property) { return batch.sendProperty(path, kValue, property); };
  GVariant** min = get("MinimumValue");
  GVariant** max = get("MaximumValue");
  batch.wait();
  if (batch.timedOut()) stalled_ = true;
  auto low = AtspiCallBatch::numberValue(*min), high = AtspiCallBatch::numberValue(*max);
  if (!low || !high) return std::nullopt;
  return Range{*low, *high};
}

AXValue AtspiRequest::readContentSize() {
  // The scroll range of the vertical bar is the part of the content that does not fit (GTK and Qt
  // count it in pixels), so the content is that much taller than the pane.
  const AtspiSnapshotNode* n = node({.frame = true});
  if (!n) return AXError::cannotComplete;
  if (n->role != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
  const auto frame = n->live.frame;
  auto bar = verticalScrollBar();
  if (!frame || !bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  auto range = valueRange(bar->as<AtspiElement>()->path());
  if (!range) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return Size{frame->size.width, frame->size.height + std::max(0.0, range->max - range->min)};
}

std::optional<std::pair<int, int>> AtspiRequest::characterOffsets(const std::string& text,
                                                                  const AXRange& range) {
  auto start = codePointOffset(text, range.location);
  auto end = codePointOffset(text, range.location + range.length);
  if (!start || !end) return std::nullopt;
  return std::pair{*start, *end};
}

AXValue AtspiRequest::boundsForRange(const AXRange& range, const std::string* knownText) {
  if (range.location < 0 || range.length < 0) return AXError::illegalArgument;
  if (stalled_) return AXError::cannotComplete;
  // A kept text tells the element has one that may be read; else the element is asked.
  if (!knownText) {
    const AtspiSnapshotNode* n = node({.text = true});
    if (!n) return AXError::cannotComplete;
    if (!isTextReadable(*n)) return AXError::parameterizedAttributeUnsupported;
    if (!n->live.text) return AXError::cannotComplete;
    knownText = &*n->live.text;
  }
  auto offsets = characterOffsets(*knownText, range);
  if (!offsets) return AXError::illegalArgument;
  GVariant* reply = call(
      "org.a11y.atspi.Text", "GetRangeExtents",
      g_variant_new("(iiu)", offsets->first, offsets->second, guint32(ATSPI_COORD_TYPE_SCREEN)),
      "(iiii)");
  if (!reply) return AXError::cannotComplete;
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply, "(iiii)", &x, &y, &w, &h);
  g_variant_unref(reply);
  return Rect(x, y, w, h);
}

}  // namespace tarvolen::linux_backend
