/*
 * Reads root window pixels into RGBA images and, when applications are excluded, repaints the
 * areas of their windows. A capture first copies the root into a canvas, then lists the windows,
 * updates the remembered desktop from the untouched canvas, and only then paints background and
 * remaining windows over each hidden area. Root, wallpaper and window pixmaps all pass through
 * `readArea`, which converts the pixels and shares one memory segment under `segmentMutex_`. The
 * remembered desktop has its own lock, `desktopMutex_`; where both are held, it is taken first.
 */
#include "backends/linux/X11ScreenCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "backends/linux/LinuxWorkspace.h"

namespace tarvolen::linux_backend {

namespace {

// Z-pixmap pixels of depth 24 and 32 are 32-bit words: blue, green, red, then alpha or padding.
bool hasWordPixels(xcb_connection_t* c, std::uint8_t depth) {
  // The server lists one format for each depth it supports; a depth missing from the list counts
  // as unreadable.
  for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); it.rem;
       xcb_format_next(&it)) {
    if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
  }
  return false;
}

// Rows are packed without padding. The colour starts at zero; `alpha` 0 serves the remembered
// desktop, where it marks pixels not yet seen.
Image blankImage(int width, int height, std::uint8_t alpha = 255) {
  Image image;
  image.width = width;
  image.height = height;
  image.format = Image::Format::rgba8;
  image.bytesPerRow = static_cast<std::size_t>(width) * 4;
  image.pixels.assign(image.bytesPerRow * height, 0);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = alpha;
  return image;
}

// The parts of `area` that no on-screen window covers, borders included.
std::vector<Rect> uncovered(const Rect& area, const std::vector<X11Window>& windows) {
  std::vector<Rect> parts{area};
  // Each window cuts every remaining part into at most four: full-width strips above and below,
  // and pieces to the left and right only as high as the overlap, so parts never overlap. A
  // 100x100 area with a hole at x 20 to 40, y 30 to 60 leaves 100x30, 100x40, 20x30 and 60x30.
  for (const X11Window& window : windows) {
    if (!window.isOnScreen) continue;
    const Rect cover = window.frame.insetBy(-window.borderWidth, -window.borderWidth);
    std::vector<Rect> rest;
    auto keep = [&](double x, double y, double width, double height) {
      if (width > 0 && height > 0) rest.emplace_back(x, y, width, height);
    };
    for (const Rect& p : parts) {
      if (!p.intersects(cover)) {
        rest.push_back(p);
        continue;
      }
      const Rect i = p.intersection(cover);
      keep(p.minX(), p.minY(), p.width(), i.minY() - p.minY());
      keep(p.minX(), i.maxY(), p.width(), p.maxY() - i.maxY());
      keep(p.minX(), i.minY(), i.minX() - p.minX(), i.height());
      keep(i.maxX(), i.minY(), p.maxX() - i.maxX(), i.height());
    }
    parts = std::move(rest);
  }
  return parts;
}

// Each output pixel averages the source pixels it covers, so that a change anywhere in the source
// shows in a reduced image; enlarging repeats pixels.
Image scaled(const Image& source, int width, int height) {
  Image out = blankImage(width, height);
  // Half-open source ranges, one per output index. Reducing 5 to 2 gives 0-2 and 2-5, with no
  // pixel skipped or counted twice. Enlarging 2 to 4 gives 0-1, 0-1, 1-2 and 1-2: the `max` keeps
  // a range from being empty, which would later divide by zero.
  auto spans = [](int from, int to) {
    std::vector<std::pair<int, int>> result(to);
    for (int i = 0; i < to; ++i) {
      int begin = static_cast<int>(static_cast<long long>(i) * from / to);
      int end = static_cast<int>(static_cast<long long>(i + 1) * from / to);
      result[i] = {begin, std::max(end, begin + 1)};
    }
    return result;
  };
  const auto columns = spans(source.width, width);
  const auto rows = spans(source.height, height);
  // Per output row: first the sums of each source column over the row's span (a straight pass
  // over memory), then those sums over each output column's span.
  std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(source.width) * 4);
  for (int y = 0; y < height; ++y) {
    std::fill(columnSums.begin(), columnSums.end(), 0);
    for (int sy = rows[y].first; sy < rows[y].second; ++sy) {
      const std::uint8_t* line = &source.pixels[sy * source.bytesPerRow];
      for (int i = 0; i < source.width * 4; ++i) columnSums[i] += line[i];
    }
    std::uint8_t* d = &out.pixels[y * out.bytesPerRow];
    const int rowCount = rows[y].second - rows[y].first;
    for (int x = 0; x < width; ++x, d += 4) {
      std::uint32_t sum[3] = {0, 0, 0};
      for (int sx = columns[x].first; sx < columns[x].second; ++sx)
        for (int k = 0; k < 3; ++k) sum[k] += columnSums[sx * 4 + k];
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2. Alpha
      // is not averaged; it stays at the 255 set by `blankImage`.
      const std::uint32_t count = rowCount * (columns[x].second - columns[x].first);
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((sum[k] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace

X11ScreenCapture::X11ScreenCapture(std::shared_ptr<X11Connection> connection, ProcessID ownPid,
                                   bool sharedMemory)
    : x_(std::move(connection)), ownPid_(ownPid), windows_(x_), screens_(x_) {
  if (!x_) return;
  xcb_connection_t* c = x_->get();
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
  if (ext && ext->present) {
    // Composite answers only after a client announces the version it speaks.
    auto* version =
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr);
    // Naming a window's pixmap, which `paintWindow` depends on, came with Composite 0.2.
    hasComposite_ = version && (version->major_version > 0 || version->minor_version >= 2);
    std::free(version);
  }
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  // Only a first guess: `readArea` clears it when a segment cannot be created or attached.
  usesSharedMemory_ = sharedMemory && shm && shm->present;
}

X11ScreenCapture::~X11ScreenCapture() {
  if (!x_ || !segment_.address) return;
  xcb_shm_detach(x_->get(), segment_.id);
  // The detach request is only buffered until flushed, and the server's attachment keeps the
  // segment's memory alive.
  xcb_flush(x_->get());
  ::shmdt(segment_.address);
}

// Also the guard for the other public calls: past it, `x_` is not null and root pixels are in the
// 32-bit form that `readArea` converts.
bool X11ScreenCapture::preflightAccess() {
  return x_ && !x_->hasError() && hasWordPixels(x_->get(), x_->screen()->root_depth);
}

void X11ScreenCapture::getShareableContent(
    bool /*excludingDesktopWindows*/, bool onScreenWindowsOnly,
    std::function<void(std::optional<ShareableContent>)> completion) {
  if (!preflightAccess()) return completion(std::nullopt);
  auto stacked = windows_.stackedWindows();
  if (!stacked) return completion(std::nullopt);
  ShareableContent content;
  LinuxWorkspace workspace(nullptr);
  std::unordered_set<ProcessID> seen;
  // A process with several windows is added once, at its first appearance. One the workspace does
  // not know still gets an entry, with empty names, so it can be excluded by its process ID.
  auto addApplication = [&](ProcessID pid) {
    if (!seen.insert(pid).second) return;
    auto app = workspace.runningApplication(pid);
    content.applications.push_back(
        {pid, app ? app->bundleIdentifier : "", app ? app->localizedName : ""});
  };
  // This process is listed even without windows so that callers can always exclude it.
  addApplication(ownPid_);
  for (const auto& window : *stacked) {
    if (window.pid && (window.isOnScreen || !onScreenWindowsOnly)) addApplication(*window.pid);
  }
  for (const auto& monitor : screens_.monitors()) {
    content.displays.push_back({monitor.displayID, static_cast<int>(monitor.frame.width()),
                                static_cast<int>(monitor.frame.height()), monitor.frame});
  }
  completion(std::move(content));
}

void X11ScreenCapture::captureImage(const ContentFilter& filter,
                                    const StreamConfiguration& configuration,
                                    std::function<void(std::optional<Image>)> completion) {
  if (!preflightAccess() || configuration.width <= 0 || configuration.height <= 0)
    return completion(std::nullopt);
  std::set<ProcessID> excluded;
  // Exclusion works on process IDs alone, so it covers all windows of such a process, not chosen
  // ones.
  for (const auto& app : filter.excludingApplications) excluded.insert(app.processID);
  auto image = captureDisplay(filter.display.frame, excluded);
  if (!image) return completion(std::nullopt);
  // The pointer is never part of a root image, so the cursor setting needs nothing.
  if (image->width != configuration.width || image->height != configuration.height)
    image = scaled(*image, configuration.width, configuration.height);
  completion(std::move(image));
}

// Makes `segment_` hold at least `size` bytes, reusing a larger one as it is. The caller must hold
// `segmentMutex_`, since growing unmaps the address another read could be using.
bool X11ScreenCapture::ensureSegment(std::size_t size) {
  if (segment_.address && segment_.size >= size) return true;
  xcb_connection_t* c = x_->get();
  if (segment_.address) {
    xcb_shm_detach(c, segment_.id);
    ::shmdt(segment_.address);
    // Cleared before the new attempt, so that a failure below leaves no stale address for the
    // destructor to detach again.
    segment_ = {};
  }
  int shmid = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmid < 0) return false;
  void* address = ::shmat(shmid, nullptr, 0);
  xcb_shm_seg_t id = xcb_generate_id(c);
  // `shmat` reports failure as -1, not null. The checked attach waits for the server's answer, so
  // the server already holds the segment when it is marked for removal below.
  xcb_generic_error_t* error =
      address == reinterpret_cast<void*>(-1)
          ? nullptr
          : xcb_request_check(c, xcb_shm_attach_checked(c, id, shmid, /*read_only=*/0));
  // Marked for removal at once: it goes away when both sides have detached, even after a crash.
  ::shmctl(shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1) || error) {
    std::free(error);
    if (address != reinterpret_cast<void*>(-1)) ::shmdt(address);
    return false;
  }
  segment_ = {id, address, size};
  return true;
}

// Copies a rectangle of `drawable`, in that drawable's own coordinates, to (`canvasX`, `canvasY`)
// as RGBA. Nothing clips the writes, so the caller must pass a rectangle that fits the canvas. On
// false the canvas is unchanged.
bool X11ScreenCapture::readArea(xcb_drawable_t drawable, int x, int y, int width, int height,
                                Image& canvas, int canvasX, int canvasY, bool blend) {
  xcb_connection_t* c = x_->get();
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  // Held until the pixels are converted, not just fetched: `src` may point into the shared
  // segment, which the next read overwrites.
  std::lock_guard lock(segmentMutex_);
  const std::uint8_t* src = nullptr;
  std::uint8_t depth = 0;
  xcb_get_image_reply_t* plain = nullptr;
  // Shared memory spares copying the pixels through the socket; remote servers refuse it.
  if (usesSharedMemory_ && ensureSegment(size)) {
    auto* reply =
        xcb_shm_get_image_reply(c,
                                xcb_shm_get_image(c, drawable, x, y, width, height, ~0u,
                                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment_.id, 0),
                                nullptr);
    // Without a reply `src` stays null and this read falls back to the socket below, while shared
    // memory remains enabled for later reads.
    if (reply) {
      depth = reply->depth;
      src = static_cast<const std::uint8_t*>(segment_.address);
      std::free(reply);
    }
  } else {
    // A failed segment turns shared memory off for the rest of this object's life, so later reads
    // don't repeat the attempt.
    usesSharedMemory_ = false;
  }
  if (!src) {
    plain = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u),
        nullptr);
    if (!plain) return false;
    // A drawable with fewer bits per pixel returns less data than the loops below would read.
    if (static_cast<std::size_t>(xcb_get_image_data_length(plain)) < size) {
      std::free(plain);
      return false;
    }
    depth = plain->depth;
    // These pixels lie inside the reply, which therefore must not be freed before the conversion
    // is done.
    src = xcb_get_image_data(plain);
  }
  bool ok = hasWordPixels(c, depth);
  if (ok) {
    const bool hasAlpha = blend && depth == 32;
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* s = src + static_cast<std::size_t>(row) * width * 4;
      std::uint8_t* d = &canvas.pixels[(canvasY + row) * canvas.bytesPerRow + canvasX * 4];
      if (!hasAlpha) {
        // Word-wise so that the compiler can vectorise the swap of red and blue.
        for (int col = 0; col < width; ++col) {
          std::uint32_t v;
          std::memcpy(&v, s + col * 4, 4);
          // For example 0x00112233 becomes 0xff332211: red 0x11 and blue 0x33 trade places, green
          // stays, and alpha is forced to 255 because the source's top byte may be mere padding.
          v = ((v >> 16) & 0xffu) | (v & 0xff00u) | ((v & 0xffu) << 16) | 0xff000000u;
          std::memcpy(d + col * 4, &v, 4);
        }
        continue;
      }
      // Premultiplied source over the canvas.
      for (int col = 0; col < width; ++col, s += 4, d += 4) {
        // The source colour already includes its alpha, so only the canvas is weighted. A source
        // of 100 with alpha 128 over 200 gives 100 + (200 * 127 + 127) / 255 = 200.
        const unsigned inverse = 255 - s[3];
        d[0] = static_cast<std::uint8_t>(s[2] + (d[0] * inverse + 127) / 255);
        d[1] = static_cast<std::uint8_t>(s[1] + (d[1] * inverse + 127) / 255);
        d[2] = static_cast<std::uint8_t>(s[0] + (d[2] * inverse + 127) / 255);
        d[3] = 255;
      }
    }
  }
  std::free(plain);
  return ok;
}

// The pixmap is laid out from the root's origin, so root coordinates index it directly. False when
// the property is missing or the read fails, for instance because the pixmap is smaller than the
// area.
bool X11ScreenCapture::paintWallpaper(Image& canvas, const Rect& canvasFrame, const Rect& area) {
  auto wallpaper = x_->cardinals(x_->root(), x_->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 1);
  return wallpaper && !wallpaper->empty() &&
         readArea((*wallpaper)[0], static_cast<int>(area.minX()), static_cast<int>(area.minY()),
                  static_cast<int>(area.width()), static_cast<int>(area.height()), canvas,
                  static_cast<int>(area.minX() - canvasFrame.minX()),
                  static_cast<int>(area.minY() - canvasFrame.minY()), false);
}

void X11ScreenCapture::paintBackground(Image& canvas, const Rect& canvasFrame, const Rect& area) {
  const int x = static_cast<int>(area.minX() - canvasFrame.minX());
  const int y = static_cast<int>(area.minY() - canvasFrame.minY());
  const int rootX = static_cast<int>(area.minX()), rootY = static_cast<int>(area.minY());
  const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
  // Stays locked while `paintWallpaper` takes `segmentMutex_` inside `readArea`. Code holding
  // `segmentMutex_` must therefore never ask for this lock.
  std::lock_guard lock(desktopMutex_);
  // False when the memory is smaller than the area reaches, as before anything was remembered;
  // `seen` must not be used then.
  const bool remembered = rootX + w <= desktop_.width && rootY + h <= desktop_.height;
  auto seen = [&](int row) {
    return &desktop_.pixels[(rootY + row) * desktop_.bytesPerRow + rootX * 4];
  };
  auto target = [&](int row) { return &canvas.pixels[(y + row) * canvas.bytesPerRow + x * 4]; };
  bool whole = remembered;
  for (int row = 0; whole && row < h; ++row) {
    const std::uint8_t* s = seen(row);
    // Alpha in the memory is either 0 or 255, so the AND over a row drops to 0 as soon as one
    // pixel is unseen.
    std::uint8_t known = 255;
    for (int col = 0; col < w; ++col) known &= s[col * 4 + 3];
    whole = known != 0;
  }
  // Where the desktop was never seen: the wallpaper pixmap that desktop setters publish, else
  // black.
  if (!whole && paintWallpaper(canvas, canvasFrame, area)) {
    // The wallpaper filled the whole area; pixels really seen on the desktop now replace it, since
    // they are what the screen showed there.
    for (int row = 0; remembered && row < h; ++row) {
      const std::uint8_t* s = seen(row);
      std::uint8_t* d = target(row);
      for (int col = 0; col < w; ++col)
        if (s[col * 4 + 3]) std::memcpy(d + col * 4, s + col * 4, 4);
    }
    return;
  }
  for (int row = 0; row < h; ++row) {
    std::uint8_t* d = target(row);
    if (!remembered) {
      for (int col = 0; col < w; ++col, d += 4) d[0] = d[1] = d[2] = 0, d[3] = 255;
      continue;
    }
    // A pixel never seen is all zero: opaque, it is black.
    const std::uint8_t* s = seen(row);
    for (int col = 0; col < w; ++col) {
      std::uint32_t v;
      std::memcpy(&v, s + col * 4, 4);
      v |= 0xff000000u;
      std::memcpy(d + col * 4, &v, 4);
    }
  }
}

// Needs the canvas as read from the root, before anything is painted over it, or the repainted
// areas would be learned as desktop.
void X11ScreenCapture::rememberDesktop(const Image& canvas, const Rect& canvasFrame,
                                       const std::vector<X11Window>& stacked) {
  const xcb_screen_t* screen = x_->screen();
  auto bare = uncovered(Rect(0, 0, screen->width_in_pixels, screen->height_in_pixels), stacked);
  std::lock_guard lock(desktopMutex_);
  // A resized root makes old positions meaningless, so the memory restarts as unseen. With
  // `lastBare_` empty, this capture copies nothing and learning begins with the next.
  if (desktop_.width != screen->width_in_pixels || desktop_.height != screen->height_in_pixels) {
    desktop_ = blankImage(screen->width_in_pixels, screen->height_in_pixels, 0);
    lastBare_.clear();
  }
  // Only what was bare at the previous capture too: a window unmapped since may still show until
  // the compositor has painted again, and one unmapped between the read and the listing does.
  for (const Rect& now : bare) {
    for (const Rect& before : lastBare_) {
      const Rect part = now.intersection(before).intersection(canvasFrame);
      if (part.isEmpty()) continue;
      const int x = static_cast<int>(part.minX()), w = static_cast<int>(part.width());
      // Parts are in root coordinates, while the canvas starts at its display: on a display at x
      // 1920, root x 2000 is canvas column 80.
      const int canvasX = x - static_cast<int>(canvasFrame.minX());
      const int canvasTop = static_cast<int>(canvasFrame.minY());
      for (int row = static_cast<int>(part.minY()); row < static_cast<int>(part.maxY()); ++row)
        std::memcpy(&desktop_.pixels[row * desktop_.bytesPerRow + x * 4],
                    &canvas.pixels[(row - canvasTop) * canvas.bytesPerRow + canvasX * 4],
                    static_cast<std::size_t>(w) * 4);
    }
  }
  lastBare_ = std::move(bare);
}

// Paints the piece of the window inside `area`. True also when there is no such piece; false means
// the content could not be had and the area is incomplete.
bool X11ScreenCapture::paintWindow(Image& canvas, const Rect& canvasFrame, const X11Window& window,
                                   const Rect& area) {
  Rect part = window.frame.intersection(area);
  if (part.isEmpty()) return true;
  // Tested after the overlap, so that a missing extension fails only areas that another window
  // really touches.
  if (!hasComposite_) return false;
  xcb_connection_t* c = x_->get();
  xcb_pixmap_t pixmap = xcb_generate_id(c);
  auto named = xcb_composite_name_window_pixmap_checked(c, window.topLevel, pixmap);
  if (xcb_generic_error_t* error = xcb_request_check(c, named)) {
    // Not redirected: no compositor keeps this window's content off screen.
    std::free(error);
    return false;
  }
  // The pixmap starts at the outer corner of the border.
  const int px = static_cast<int>(part.minX() - window.frame.minX()) + window.borderWidth;
  // With the frame at y 100, the part at y 130 and a border of 2, reading starts at pixmap row 32.
  const int py = static_cast<int>(part.minY() - window.frame.minY()) + window.borderWidth;
  bool ok =
      readArea(pixmap, px, py, static_cast<int>(part.width()), static_cast<int>(part.height()),
               canvas, static_cast<int>(part.minX() - canvasFrame.minX()),
               static_cast<int>(part.minY() - canvasFrame.minY()), true);
  // Each call names a new pixmap, so it is released whether or not the read succeeded.
  xcb_free_pixmap(c, pixmap);
  return ok;
}

std::optional<Image> X11ScreenCapture::captureDisplay(const Rect& frame,
                                                      const std::set<ProcessID>& excluded) {
  if (!preflightAccess()) return std::nullopt;
  const xcb_screen_t* screen = x_->screen();
  Rect area = frame.standardized().intersection(
      Rect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
  if (area.isEmpty()) return std::nullopt;
  // Image sizes and pixel offsets are integers, so the area is brought to whole pixels once, here.
  area = Rect(std::floor(area.minX()), std::floor(area.minY()), std::floor(area.width()),
              std::floor(area.height()));
  Image canvas = blankImage(static_cast<int>(area.width()), static_cast<int>(area.height()));
  if (!readArea(x_->root(), static_cast<int>(area.minX()), static_cast<int>(area.minY()),
                canvas.width, canvas.height, canvas, 0, 0, false))
    return std::nullopt;
  // With nothing to hide the window listing is spared, and the remembered desktop is not updated
  // either.
  if (excluded.empty()) return canvas;

  auto stacked = windows_.stackedWindows();
  // Fails rather than return a canvas that still shows the excluded windows.
  if (!stacked) return std::nullopt;
  rememberDesktop(canvas, area, *stacked);
  // Points into `stacked`, which must stay unchanged until painting ends. The order matters
  // because each window paints over those before it.
  std::vector<const X11Window*> bottomToTop;
  std::vector<Rect> hidden;
  for (auto it = stacked->rbegin(); it != stacked->rend(); ++it) {
    if (!it->isOnScreen) continue;
    if (it->pid && excluded.count(*it->pid)) {
      Rect part = it->frame.intersection(area);
      if (!part.isEmpty()) hidden.push_back(part);
    } else {
      bottomToTop.push_back(&*it);
    }
  }
  for (const Rect& part : hidden) {
    paintBackground(canvas, area, part);
    bool complete = true;
    // The call stands before `&&` so that the remaining windows are still painted after one has
    // failed.
    for (const X11Window* window : bottomToTop)
      complete = paintWindow(canvas, area, *window, part) && complete;
    // Half-painted content would mix in stale pixels; an unknown area shows only the background.
    if (!complete) paintBackground(canvas, area, part);
  }
  return canvas;
}

}  // namespace tarvolen::linux_backend
