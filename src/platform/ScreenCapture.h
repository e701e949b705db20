#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Image.h"
#include "platform/ProcessID.h"

namespace tarvolen {

// The number the platform's screen list reports as "NSScreenNumber".
using DisplayID = std::uint32_t;

struct ShareableApplication {
  ProcessID processID = 0;
  std::string bundleIdentifier;  // empty when unknown
  std::string applicationName;   // empty when unknown
  bool operator==(const ShareableApplication&) const = default;
};

struct ShareableDisplay {
  DisplayID displayID = 0;
  int width = 0;   // points
  int height = 0;  // points
  Rect frame;      // global top-left space
  bool operator==(const ShareableDisplay&) const = default;
};

// What can be captured at one moment.
struct ShareableContent {
  std::vector<ShareableApplication> applications;
  std::vector<ShareableDisplay> displays;
  bool operator==(const ShareableContent&) const = default;
};

// The whole of one display minus the windows of the excluded applications.
struct ContentFilter {
  ShareableDisplay display;
  std::vector<ShareableApplication> excludingApplications;
  bool operator==(const ContentFilter&) const = default;
};

struct StreamConfiguration {
  int width = 0;   // pixels of the delivered image
  int height = 0;  // pixels of the delivered image
  bool showsCursor = false;
  bool operator==(const StreamConfiguration&) const = default;
};

// The platform's screen-capture service. Completions are called exactly once, from any thread,
// possibly before the call returns; a failure is delivered as nothing.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // Whether screen recording is allowed; never prompts.
  virtual bool preflightAccess() = 0;

  virtual void getShareableContent(
      bool excludingDesktopWindows, bool onScreenWindowsOnly,
      std::function<void(std::optional<ShareableContent>)> completion) = 0;

  // One screenshot of the filter's content scaled to the configuration's size. The image should
  // have exactly that size; callers that depend on it scale what they get.
  virtual void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                            std::function<void(std::optional<Image>)> completion) = 0;
};

}  // namespace tarvolen
