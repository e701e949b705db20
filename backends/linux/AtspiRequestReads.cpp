// Attribute reads of one request: one reader per attribute name.
#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "backends/linux/AtspiRequest.h"
#include "backends/linux/AtspiRoles.h"

namespace tarvolen::linux_backend {

namespace {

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

}  // namespace

AXValue AtspiRequest::read(const std::string& attribute) {
  using Reader = AXValue (AtspiRequest::*)();
  static const std::unordered_map<std::string, Reader> readers{
      {"AXRole", &AtspiRequest::readRole},
      {"AXTitle", &AtspiRequest::readTitle},
      {"AXDescription", &AtspiRequest::readDescription},
      {"AXValue", &AtspiRequest::readValue},
      {"AXChildren", &AtspiRequest::readChildren},
      {"AXWindows", &AtspiRequest::readWindows},
      {"AXPosition", &AtspiRequest::readPosition},
      {"AXSize", &AtspiRequest::readSize},
      {"AXMinimized", &AtspiRequest::readMinimized},
      {"AXParent", &AtspiRequest::readParent},
      {"AXVerticalScrollBar", &AtspiRequest::readVerticalScrollBar},
      {"AXContentSize", &AtspiRequest::readContentSize},
      {"AXRows", &AtspiRequest::readRows},
      {"AXSelectedRows", &AtspiRequest::readSelectedRows},
      {"AXDisclosing", &AtspiRequest::readDisclosing},
  };
  if (stalled_) return AXError::cannotComplete;
  auto reader = readers.find(attribute);
  if (reader == readers.end()) return AXError::attributeUnsupported;
  return (this->*reader->second)();
}

AXValue AtspiRequest::readRole() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  return roleName(*r, dependsOnStates(*r) ? states().value_or(0) : 0);
}

AXValue AtspiRequest::readTitle() { return readName(true); }

AXValue AtspiRequest::readDescription() { return readName(false); }

AXValue AtspiRequest::readName(bool title) {
  if (cached_) return title ? cached_->name : cached_->description;
  Variant value = property("org.a11y.atspi.Accessible", title ? "Name" : "Description");
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING))
    return AXError::cannotComplete;
  return std::string(g_variant_get_string(value.get(), nullptr));
}

AXValue AtspiRequest::readValue() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  if (*r == ATSPI_ROLE_PASSWORD_TEXT) return AXError::noValue;
  if (*r == ATSPI_ROLE_SCROLL_BAR) {
    // A scroll bar's value is the scrolled fraction, as the logic computes content offsets from it.
    auto range = valueRange();
    if (!range) return stalled_ ? AXError::cannotComplete : AXError::noValue;
    if (range->max <= range->min) return 0.0;
    return std::clamp((range->current - range->min) / (range->max - range->min), 0.0, 1.0);
  }
  if (auto t = text()) return *t;
  if (stalled_) return AXError::cannotComplete;
  if (hasInterface("Value")) {
    if (auto current = number("CurrentValue")) return *current;
    return AXError::cannotComplete;
  }
  return AXError::noValue;
}

AXValue AtspiRequest::readChildren() {
  auto kids = children();
  if (!kids) return AXError::cannotComplete;
  return AXArray(kids->begin(), kids->end());
}

AXValue AtspiRequest::readWindows() {
  auto kids = children();
  if (!kids) return AXError::cannotComplete;
  AXArray windows;
  for (const AXElement& kid : *kids) {
    AtspiRequest child = requestFor(kid);
    if (auto r = child.role(); r && isWindowRole(*r)) windows.push_back(kid);
  }
  return windows;
}

AXValue AtspiRequest::readPosition() {
  auto e = extents();
  if (!e) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return Point{double(e->x), double(e->y)};
}

AXValue AtspiRequest::readSize() {
  auto e = extents();
  if (!e) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return Size{double(e->width), double(e->height)};
}

AXValue AtspiRequest::readMinimized() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  if (!isWindowRole(*r)) return AXError::attributeUnsupported;
  return hasState(ATSPI_STATE_ICONIFIED);
}

AXValue AtspiRequest::readParent() {
  Variant reference = property("org.a11y.atspi.Accessible", "Parent");
  if (!reference || !g_variant_is_of_type(reference.get(), G_VARIANT_TYPE("(so)")))
    return AXError::cannotComplete;
  AXElement parent = elementFrom(reference.get());
  if (!parent) return AXError::noValue;
  // Applications have no parent element: theirs is the desktop of another process.
  const auto* p = parent.as<AtspiElement>();
  if (p->busName() != element_.busName() && requestFor(parent).role() == ATSPI_ROLE_DESKTOP_FRAME)
    return AXError::noValue;
  return parent;
}

AXValue AtspiRequest::readVerticalScrollBar() {
  if (role() != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
  auto bar = verticalScrollBar();
  if (!bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return *bar;
}

AXValue AtspiRequest::readContentSize() {
  // The scroll range of the vertical bar is the part of the content that does not fit (GTK and Qt
  // count it in pixels), so the content is that much taller than the pane.
  if (role() != ATSPI_ROLE_SCROLL_PANE) return AXError::attributeUnsupported;
  auto e = extents();
  auto bar = verticalScrollBar();
  if (!e || !bar) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  AtspiRequest barRequest = requestFor(*bar);
  auto range = barRequest.valueRange();
  if (!range) return AXError::noValue;
  return Size{double(e->width), double(e->height) + std::max(0.0, range->max - range->min)};
}

AXValue AtspiRequest::readRows() {
  auto kids = children();
  if (!kids) return AXError::cannotComplete;
  AXArray result;
  for (const AXElement& kid : *kids) {
    AtspiRequest child = requestFor(kid);
    if (auto r = child.role(); r && isRowRole(*r)) result.push_back(kid);
  }
  return result;
}

AXValue AtspiRequest::readSelectedRows() {
  if (!hasInterface("Selection")) return AXError::attributeUnsupported;
  Variant count = property("org.a11y.atspi.Selection", "NSelectedChildren");
  if (!count || !g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32))
    return AXError::cannotComplete;
  AXArray result;
  for (int i = 0, n = g_variant_get_int32(count.get()); i < n; ++i) {
    Variant reply =
        call("org.a11y.atspi.Selection", "GetSelectedChild", g_variant_new("(i)", i), "((so))");
    if (!reply) return AXError::cannotComplete;
    Variant reference(g_variant_get_child_value(reply.get(), 0));
    if (AXElement child = elementFrom(reference.get())) result.push_back(std::move(child));
  }
  return result;
}

AXValue AtspiRequest::readDisclosing() {
  if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
  return hasState(ATSPI_STATE_EXPANDED);
}

AXValue AtspiRequest::boundsForRange(const AXRange& range) {
  if (element_.isMissing()) return AXError::cannotComplete;
  if (range.location < 0 || range.length < 0) return AXError::illegalArgument;
  if (isPassword() || !hasInterface("Text"))
    return stalled_ ? AXError::cannotComplete : AXError::parameterizedAttributeUnsupported;
  auto t = text();
  if (!t) return AXError::cannotComplete;
  auto start = codePointOffset(*t, range.location);
  auto end = codePointOffset(*t, range.location + range.length);
  if (!start || !end) return AXError::illegalArgument;
  Variant reply =
      call("org.a11y.atspi.Text", "GetRangeExtents",
           g_variant_new("(iiu)", *start, *end, guint32(ATSPI_COORD_TYPE_SCREEN)), "(iiii)");
  if (!reply) return AXError::cannotComplete;
  gint32 x = 0, y = 0, width = 0, height = 0;
  g_variant_get(reply.get(), "(iiii)", &x, &y, &width, &height);
  return Rect(x, y, width, height);
}

}  // namespace tarvolen::linux_backend
