// Attribute reads of one request: one reader per attribute name.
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
      {"AXHidden", &AtspiRequest::readHidden},
      {"AXParent", &AtspiRequest::readParent},
      {"AXVerticalScrollBar", &AtspiRequest::readVerticalScrollBar},
      {"AXContentSize", &AtspiRequest::readContentSize},
      {"AXRows", &AtspiRequest::readRows},
      {"AXSelectedRows", &AtspiRequest::readSelectedRows},
      {"AXDisclosing", &AtspiRequest::readDisclosing},
  };
  if (!obj_ || stalled_) return AXError::cannotComplete;
  auto reader = readers.find(attribute);
  if (reader == readers.end()) return AXError::attributeUnsupported;
  return (this->*reader->second)();
}

AXValue AtspiRequest::readRole() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  return roleName(*r, dependsOnStates(*r) ? states() : nullptr);
}

AXValue AtspiRequest::readTitle() { return readName(true); }

AXValue AtspiRequest::readDescription() { return readName(false); }

AXValue AtspiRequest::readName(bool title) {
  if (cached_) return title ? cached_->name : cached_->description;
  gchar* raw = nullptr;
  if (!call([&](GError** e) {
        raw =
            title ? atspi_accessible_get_name(obj_, e) : atspi_accessible_get_description(obj_, e);
      })) {
    g_free(raw);
    return AXError::cannotComplete;
  }
  std::string result = raw ? raw : "";
  g_free(raw);
  return result;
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
    double current = 0;
    if (call([&](GError** e) { current = atspi_value_get_current_value(ATSPI_VALUE(obj_), e); }))
      return current;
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
    // Qt gives a top-level widget that is no main window or dialog the widget's own role (a
    // filler, a text edit); the application's children are its windows all the same.
    auto r = child.role();
    if (r && (isWindowRole(*r) || child.hasState(ATSPI_STATE_SHOWING))) windows.push_back(kid);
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
  if (!e && placelessSize_) return *placelessSize_;
  if (!e) return stalled_ ? AXError::cannotComplete : AXError::noValue;
  return Size{double(e->width), double(e->height)};
}

AXValue AtspiRequest::readMinimized() {
  auto r = role();
  if (!r) return AXError::cannotComplete;
  if (!isWindowRole(*r)) return AXError::attributeUnsupported;
  return hasState(ATSPI_STATE_ICONIFIED);
}

AXValue AtspiRequest::readHidden() {
  // A row scrolled out of a GTK list still claims to be showing.
  extents();
  if (placelessSize_) return true;
  if (!keepsShowingState()) return AXError::attributeUnsupported;
  if (!states()) return AXError::cannotComplete;
  // Browsers keep content scrolled away inside a box, and background tabs, visible but not
  // showing; their extents still lie over what is on screen.
  return !hasState(ATSPI_STATE_SHOWING);
}

AXValue AtspiRequest::readParent() {
  AtspiAccessible* parent = nullptr;
  if (!call([&](GError** e) { parent = atspi_accessible_get_parent(obj_, e); }))
    return AXError::cannotComplete;
  if (!parent) return AXError::noValue;
  GError* error = nullptr;
  AtspiRole parentRole = atspi_accessible_get_role(parent, &error);
  g_clear_error(&error);
  if (parentRole == ATSPI_ROLE_DESKTOP_FRAME) {  // applications have no parent element
    g_object_unref(parent);
    return AXError::noValue;
  }
  return wrap(parent);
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
  AtspiSelection* selection = ATSPI_SELECTION(obj_);
  int count = 0;
  if (!call([&](GError** e) { count = atspi_selection_get_n_selected_children(selection, e); }))
    return AXError::cannotComplete;
  AXArray result;
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = nullptr;
    if (!call([&](GError** e) { child = atspi_selection_get_selected_child(selection, i, e); }))
      return AXError::cannotComplete;
    if (child) result.push_back(wrap(child));
  }
  return result;
}

AXValue AtspiRequest::readDisclosing() {
  if (!hasState(ATSPI_STATE_EXPANDABLE)) return AXError::attributeUnsupported;
  return hasState(ATSPI_STATE_EXPANDED);
}

std::optional<std::pair<int, int>> AtspiRequest::characterOffsets(const std::string& text,
                                                                  const AXRange& range) {
  auto start = codePointOffset(text, range.location);
  auto end = codePointOffset(text, range.location + range.length);
  if (!start || !end) return std::nullopt;
  return std::pair{*start, *end};
}

AXValue AtspiRequest::boundsForRange(const AXRange& range, const std::string* knownText) {
  if (!obj_) return AXError::cannotComplete;
  if (range.location < 0 || range.length < 0) return AXError::illegalArgument;
  if (isPassword() || !hasInterface("Text"))
    return stalled_ ? AXError::cannotComplete : AXError::parameterizedAttributeUnsupported;
  std::optional<std::string> read;
  if (!knownText) {
    read = text();
    if (!read) return AXError::cannotComplete;
    knownText = &*read;
  }
  auto offsets = characterOffsets(*knownText, range);
  if (!offsets) return AXError::illegalArgument;
  const auto [start, end] = *offsets;
  AtspiRect* rect = nullptr;
  if (!call([&](GError** e) {
        rect =
            atspi_text_get_range_extents(ATSPI_TEXT(obj_), start, end, ATSPI_COORD_TYPE_SCREEN, e);
      }) ||
      !rect) {
    g_free(rect);
    return AXError::cannotComplete;
  }
  Rect result(rect->x, rect->y, rect->width, rect->height);
  g_free(rect);
  return result;
}

}  // namespace tarvolen::linux_backend
