/*
 * Reports the pointer position and the main screen, converting Qt's coordinates before they are
 * returned or compared with the backend's list.
 */
#include "ui/qt/QtDisplays.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "ui/qt/QtScreenSpace.h"

namespace tarvolen {

Point QtDisplays::mouseLocation() { return QtScreenSpace::pointFromQt(QCursor::pos()); }

std::optional<ScreenDescription> QtDisplays::mainScreen() {
  auto list = screens_.screens();
  if (list.empty()) return std::nullopt;
  if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->screen()) {
    // The two lists are matched by equal frames; a focused screen without an equal frame falls
    // through to the first entry.
    Rect frame = QtScreenSpace::fromQt(focus->screen()->geometry());
    for (const auto& screen : list)
      if (screen.frame == frame) return screen;
  }
  return list.front();
}

}  // namespace tarvolen
