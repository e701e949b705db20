/*
 * Runs xcb events through the handler list, stopping at the first true.
 */
#include "ui/qt/X11NativeEventFilter.h"

namespace tarvolen {

bool X11NativeEventFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                             qintptr* /*result*/) {
  // The cast below is valid only for this event type.
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  for (const auto& handler : handlers_)
    if (handler(event)) return true;
  return false;
}

}  // namespace tarvolen
