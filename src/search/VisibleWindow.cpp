/*
 * Turns the window server's loosely typed window descriptions into the VisibleWindow list.
 * listVisibleWindows passes each description to accept, which reads the fields through the small
 * typed readers and drops the window at the first required field that is missing or unusable. The
 * server's order is kept, so the frontmost-first promise rests on it.
 */
#include "search/VisibleWindow.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/WindowServer.h"

namespace tarvolen {

namespace {

const WindowField* field(const WindowDescription& window, const char* key) {
  auto it = window.find(key);
  return it == window.end() ? nullptr : &it->second;
}

// A number converts to an integer only when it is one exactly, as the platform's number bridging
// does.
std::optional<std::int64_t> integer(const WindowField& value) {
  if (auto i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto d = std::get_if<double>(&value)) {
    // The bound stays below the 64-bit limit of about 9.22e18, past which the cast is undefined.
    // 3.0 gives 3; 3.5, NaN and infinity give nothing.
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::abs(*d) < 9.0e18)
      return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

std::optional<double> number(const WindowField& value) {
  if (auto i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (auto d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

std::optional<Rect> rectangle(const WindowField& value) {
  auto dict = std::get_if<WindowDictionary>(&value);
  if (!dict) return std::nullopt;
  double parts[4];
  const char* keys[4] = {"X", "Y", "Width", "Height"};
  for (int k = 0; k < 4; ++k) {
    auto it = dict->find(keys[k]);
    // One missing or non-finite part rejects the whole rectangle, so no NaN reaches later size
    // comparisons.
    if (it == dict->end() || !std::isfinite(it->second)) return std::nullopt;
    parts[k] = it->second;
  }
  return Rect(parts[0], parts[1], parts[2], parts[3]);
}

std::optional<VisibleWindow> accept(const WindowDescription& window, ProcessID ownPid) {
  auto ownerField = field(window, kCGWindowOwnerPID);
  if (!ownerField) return std::nullopt;
  auto owner = integer(*ownerField);
  // Checked before the cast to ProcessID below, so that an oversized number cannot pass for
  // another process.
  if (!owner || *owner < std::numeric_limits<std::int32_t>::min() ||
      *owner > std::numeric_limits<std::int32_t>::max() || *owner == ownPid)
    return std::nullopt;

  auto layerField = field(window, kCGWindowLayer);
  if (!layerField) return std::nullopt;
  // Windows beneath the ordinary ones (the desktop) neither hold text to walk nor cover any.
  auto layer = integer(*layerField);
  if (!layer || *layer < 0) return std::nullopt;

  if (auto alphaField = field(window, kCGWindowAlpha)) {
    auto alpha = number(*alphaField);
    // Negated so that NaN also counts as invisible; a missing or non-numeric alpha keeps the
    // window.
    if (alpha && !(*alpha > 0)) return std::nullopt;
  }

  auto boundsField = field(window, kCGWindowBounds);
  if (!boundsField) return std::nullopt;
  auto frame = rectangle(*boundsField);
  // Both sides must exceed 40: 40 by 300 is dropped, 41 by 41 stays.
  if (!frame || !(frame->width() > 40) || !(frame->height() > 40)) return std::nullopt;

  VisibleWindow accepted{static_cast<ProcessID>(*owner), *frame};
  accepted.layer = *layer;
  // Optional: unreadable content bounds, or ones equal to the frame, leave contentFrame unset
  // without rejecting the window.
  if (auto contentField = field(window, kTarvolenWindowContentBounds))
    if (auto content = rectangle(*contentField); content && *content != *frame)
      accepted.contentFrame = *content;
  return accepted;
}

}  // namespace

std::vector<VisibleWindow> listVisibleWindows(WindowServer& server, ProcessID ownPid) {
  std::vector<VisibleWindow> windows;
  auto list = server.copyWindowList(
      kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0);
  // A failed query looks to callers like a screen without windows.
  if (!list) return windows;
  for (const auto& window : *list)
    if (auto accepted = accept(window, ownPid)) windows.push_back(*accepted);
  return windows;
}

}  // namespace tarvolen
