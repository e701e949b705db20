#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ScreenCapture.h"

namespace tarvolen::fake {

// An in-memory capture service: each display shows a picture that the test sets; screenshots are
// that picture scaled (nearest pixel) to the requested size. Completions run before the call
// returns.
class FakeScreenCapture final : public ScreenCapture {
 public:
  struct Request {
    ContentFilter filter;
    StreamConfiguration configuration;
    bool operator==(const Request&) const = default;
  };

  bool preflightAccess() override;
  void getShareableContent(
      bool excludingDesktopWindows, bool onScreenWindowsOnly,
      std::function<void(std::optional<ShareableContent>)> completion) override;
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                    std::function<void(std::optional<Image>)> completion) override;

  // What the test controls.
  bool isAllowed = true;
  std::optional<ShareableContent> content = ShareableContent{};  // nothing: the query fails
  std::map<DisplayID, Image> pictures;                           // a missing picture shows mid-gray
  // Decides which screenshots fail; none by default.
  std::function<bool(const Request&)> fails;

  // What the test observes.
  int contentRequests = 0;
  std::vector<Request> requests;

  // A picture of one gray level.
  static Image solid(int width, int height, std::uint8_t gray);
  // Requests of a full-size capture (wider than a fingerprint or otherwise not 320 wide).
  std::vector<Request> fullCaptures() const;

 private:
  std::mutex mutex_;
};

}  // namespace tarvolen::fake
