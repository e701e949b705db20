/*
 * Answers capture queries from pictures held in memory. Content queries and screenshots settle
 * their result under the lock and call the completion only after releasing it, so a completion can
 * start another request without deadlocking on the mutex.
 */
#include "backends/fake/FakeScreenCapture.h"

#include <utility>

namespace tarvolen::fake {

bool FakeScreenCapture::preflightAccess() { return isAllowed; }

void FakeScreenCapture::getShareableContent(
    bool, bool, std::function<void(std::optional<ShareableContent>)> completion) {
  std::optional<ShareableContent> result;
  {
    std::lock_guard lock(mutex_);
    ++contentRequests;
    result = content;
  }
  completion(std::move(result));
}

Image FakeScreenCapture::solid(int width, int height, std::uint8_t gray) {
  Image image;
  image.width = width;
  image.height = height;
  image.format = Image::Format::gray8;
  // Rows have no padding at one byte per pixel: 4 by 3 gives 12 bytes.
  image.bytesPerRow = static_cast<std::size_t>(width);
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), gray);
  return image;
}

void FakeScreenCapture::captureImage(const ContentFilter& filter,
                                     const StreamConfiguration& configuration,
                                     std::function<void(std::optional<Image>)> completion) {
  Request request{filter, configuration};
  std::optional<Image> result;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is decided, so failed requests are listed too.
    requests.push_back(request);
    // The test's function runs with the lock held and must not request content or captures itself.
    // Sizes of zero or less fail as well, so the casts below see only positive numbers.
    bool failed =
        (fails && fails(request)) || configuration.width <= 0 || configuration.height <= 0;
    if (!failed) {
      auto it = pictures.find(filter.display.displayID);
      Image picture = it != pictures.end() ? it->second : solid(1, 1, 128);
      std::size_t bpp = Image::bytesPerPixel(picture.format);
      Image out;
      out.width = configuration.width;
      out.height = configuration.height;
      out.format = picture.format;
      // Output rows are packed, while reads step by the picture's own bytesPerRow, which may be
      // larger.
      out.bytesPerRow = static_cast<std::size_t>(out.width) * bpp;
      out.pixels.resize(out.bytesPerRow * static_cast<std::size_t>(out.height));
      for (int y = 0; y < out.height; ++y) {
        // Maps an output row to a picture row, rounding down: from 2 rows to 4, rows 0, 1, 2, 3
        // read 0, 0, 1, 1. As y stays below out.height, the result stays below picture.height;
        // long long keeps the product from overflowing.
        auto sy = static_cast<std::size_t>(static_cast<long long>(y) * picture.height / out.height);
        for (int x = 0; x < out.width; ++x) {
          auto sx = static_cast<std::size_t>(static_cast<long long>(x) * picture.width / out.width);
          for (std::size_t c = 0; c < bpp; ++c)
            out.pixels[static_cast<std::size_t>(y) * out.bytesPerRow +
                       static_cast<std::size_t>(x) * bpp + c] =
                picture.pixels[sy * picture.bytesPerRow + sx * bpp + c];
        }
      }
      result = std::move(out);
    }
  }
  completion(std::move(result));
}

std::vector<FakeScreenCapture::Request> FakeScreenCapture::fullCaptures() const {
  std::vector<Request> result;
  for (const auto& r : requests)
    if (r.configuration.width != 320) result.push_back(r);
  return result;
}

}  // namespace tarvolen::fake
