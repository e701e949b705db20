#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvolen {

// A screenshot held in memory only; it is never written anywhere.
struct Image {
  enum class Format {
    rgba8,  // four bytes per pixel: red, green, blue, alpha
    gray8,  // one byte per pixel
  };

  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;  // at least width × bytes per pixel; rows may be padded
  Format format = Format::rgba8;
  std::vector<std::uint8_t> pixels;  // height × bytesPerRow bytes, top row first

  static constexpr std::size_t bytesPerPixel(Format f) { return f == Format::rgba8 ? 4 : 1; }
  // The gray of an rgba8 pixel: Rec. 601 weights in 8-bit fixed point.
  static constexpr std::uint8_t luma(const std::uint8_t* rgba) {
    return static_cast<std::uint8_t>((77u * rgba[0] + 150u * rgba[1] + 29u * rgba[2] + 128u) >> 8);
  }
  // Whether the sizes agree with the pixel buffer, so that every pixel can be read.
  bool isValid() const {
    return width > 0 && height > 0 &&
           bytesPerRow >= static_cast<std::size_t>(width) * bytesPerPixel(format) &&
           pixels.size() >= static_cast<std::size_t>(height) * bytesPerRow;
  }

  bool operator==(const Image&) const = default;
};

}  // namespace tarvolen
