#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Image.h"

namespace tarvolen {

// The width of every display fingerprint, in pixels.
inline constexpr int fingerprintWidth = 320;

// Rows of a display's fingerprint: ⌊320 × height ÷ width⌋, at least 1.
int fingerprintHeight(int displayWidth, int displayHeight);

// The image in 8-bit gray, scaled to fill width × height by averaging the source pixels that fall
// on each target pixel (box filter), so that the same picture always gives the same bytes. Nothing
// when the image is unreadable or the size is not positive.
std::optional<std::vector<std::uint8_t>> grayThumbnail(const Image& image, int width, int height);

// Whether two fingerprints differ enough to recognise the display again: a different length, or
// more than 12 positions that differ by 25 or more.
bool fingerprintsDiffer(const std::vector<std::uint8_t>& stored,
                        const std::vector<std::uint8_t>& fresh);

}  // namespace tarvolen
