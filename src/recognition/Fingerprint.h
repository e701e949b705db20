#pragma once

#include <cstdint>
#include <optional>
#include <utility>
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

// Gray levels summed over all positions at which two fingerprints count as different. At a sixth
// of a full-HD screen's width, one letter typed in 13-pixel text moves 10–12 (a full stop), 17–21
// (a comma), 54–60 (an "i") and up to 245 (a "W"); a still screen moves nothing. A caret one pixel
// wide moves 84–90, as much as a letter, so its blinking cannot be told from typing here.
inline constexpr int fingerprintChangeThreshold = 8;

// Whether two fingerprints (of a display or of one band) differ enough to recognise it again: a
// different length, or differences summing to `fingerprintChangeThreshold` or more.
bool fingerprintsDiffer(const std::vector<std::uint8_t>& stored,
                        const std::vector<std::uint8_t>& fresh);

// The rows [first, last) of a fingerprint `fingerprintWidth` wide that show display band `band`
// of `count` equal bands, with one row more on either side so that ink on a band's edge counts
// for both.
std::pair<int, int> fingerprintRowsOfBand(int fingerprintRows, int band, int count);
// The same without the margin row either side: the rows that show any of the band's own.
std::pair<int, int> fingerprintOwnRowsOfBand(int fingerprintRows, int band, int count);
// A line's box in cells of a whole fingerprint: columns [left, right), rows [top, bottom).
struct CellBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Whether band `band` must be read again, from its stored and fresh fingerprints (as
// `bandFingerprint` cuts them from a fingerprint of `fingerprintRows` rows) and the boxes of the
// lines last read: differences count under one of its own lines (`mine`), and elsewhere in its own
// rows unless under a neighbouring band's line that this neighbour sees (`others`), so that a
// changed line across a band edge re-reads the band it belongs to only.
bool bandChanged(const std::vector<std::uint8_t>& stored, const std::vector<std::uint8_t>& fresh,
                 int fingerprintRows, int band, int count, const std::vector<CellBox>& mine,
                 const std::vector<CellBox>& others);
// The rows [first, last) of the whole fingerprint in which `bandChanged` counts differences;
// nothing when it counts none.
std::optional<std::pair<int, int>> changedRows(const std::vector<std::uint8_t>& stored,
                                               const std::vector<std::uint8_t>& fresh,
                                               int fingerprintRows, int band, int count,
                                               const std::vector<CellBox>& mine,
                                               const std::vector<CellBox>& others);
std::vector<std::uint8_t> bandFingerprint(const std::vector<std::uint8_t>& fingerprint, int band,
                                          int count);

}  // namespace tarvolen
