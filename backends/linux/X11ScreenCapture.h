#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "backends/linux/X11Connection.h"
#include "backends/linux/X11Screens.h"
#include "backends/linux/X11WindowServer.h"
#include "platform/ScreenCapture.h"

namespace tarvolen::linux_backend {

// Screenshots of the root window. The windows of excluded applications are painted over with what
// lies beneath them, composed from the other windows' Composite pixmaps; without a compositor that
// content does not exist and the excluded areas show only the background. The background is the
// desktop as last seen there, kept in memory: many desktops publish no wallpaper and their
// compositor or the server draws it. Completions run before the call returns.
class X11ScreenCapture final : public ScreenCapture {
 public:
  // `sharedMemory` false reads every pixel through the socket (for comparisons). Without a
  // connection nothing can be captured.
  X11ScreenCapture(std::shared_ptr<X11Connection> connection, ProcessID ownPid,
                   bool sharedMemory = true);
  ~X11ScreenCapture() override;
  X11ScreenCapture(const X11ScreenCapture&) = delete;
  X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

  bool preflightAccess() override;
  void getShareableContent(
      bool excludingDesktopWindows, bool onScreenWindowsOnly,
      std::function<void(std::optional<ShareableContent>)> completion) override;
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    std::function<void(std::optional<Image>)> completion) override;

  // The display's pixels at one point per pixel, excluded windows painted over.
  std::optional<Image> captureDisplay(const Rect& frame, const std::set<ProcessID>& excluded);

 private:
  bool paintWindow(Image& canvas, const Rect& canvasFrame, const X11Window& window,
                   const Rect& area);
  void paintBackground(Image& canvas, const Rect& canvasFrame, const Rect& area);
  bool paintWallpaper(Image& canvas, const Rect& canvasFrame, const Rect& area);
  void rememberDesktop(const Image& canvas, const Rect& canvasFrame,
                       const std::vector<X11Window>& stacked);
  bool readArea(xcb_drawable_t drawable, int x, int y, int width, int height, Image& canvas,
                int canvasX, int canvasY, bool blend);
  bool ensureSegment(std::size_t size);

  struct Segment {
    std::uint32_t id = 0;
    void* address = nullptr;
    std::size_t size = 0;
  };

  std::shared_ptr<X11Connection> x_;
  ProcessID ownPid_;
  X11WindowServer windows_;
  X11Screens screens_;
  bool hasComposite_ = false;
  std::mutex segmentMutex_;
  bool usesSharedMemory_ = false;  // guarded by segmentMutex_ once constructed
  Segment segment_;
  std::mutex desktopMutex_;
  Image desktop_;               // root-sized; alpha 0 where the desktop has not been seen
  std::vector<Rect> lastBare_;  // the root's parts no window covered at the previous capture
};

}  // namespace tarvolen::linux_backend
