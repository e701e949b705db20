/*
 * Reduces a picture to a small gray fingerprint and decides from two such fingerprints whether a
 * horizontal band of a display changed, and in which rows. A fingerprint is a flat, row-by-row
 * byte array of fixed width, so its row count follows from its length. Bands are cut out with a
 * margin row on either side, and the comparing functions recompute the same row range to map a
 * band's bytes back to rows of the whole fingerprint. Cutting and comparing therefore have to use
 * the same row count, band index and band count. Nothing is kept between calls.
 */
#include "recognition/Fingerprint.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace tarvolen {

// For 1920 × 1080 this gives 320 × 1080 / 1920 = 180 rows. A zero or negative size yields 1, so
// the result can serve as an image height.
int fingerprintHeight(int displayWidth, int displayHeight) {
  if (displayWidth <= 0) return 1;
  double n = static_cast<double>(fingerprintWidth) * static_cast<double>(displayHeight) /
             static_cast<double>(displayWidth);
  if (!(n >= 2)) return 1;
  return static_cast<int>(n);
}

namespace {

// Source spans [begin, end) for each of `target` cells over `source` pixels; never empty, so that
// enlarging repeats pixels.
std::vector<std::pair<int, int>> spans(int source, int target) {
  // Shrinking 10 pixels to 4 cells gives [0,2), [2,5), [5,7), [7,10), with no gap or overlap.
  // Enlarging 2 to 4 gives [0,1), [0,1), [1,2), [1,2).
  std::vector<std::pair<int, int>> result(static_cast<std::size_t>(target));
  for (int i = 0; i < target; ++i) {
    // Multiplied in 64 bits, because index times source size could overflow an int.
    auto begin = static_cast<int>(static_cast<std::int64_t>(i) * source / target);
    auto end = static_cast<int>(static_cast<std::int64_t>(i + 1) * source / target);
    if (end <= begin) end = begin + 1;
    result[static_cast<std::size_t>(i)] = {begin, end};
  }
  return result;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> grayThumbnail(const Image& image, int width, int height) {
  if (!image.isValid() || width <= 0 || height <= 0) return std::nullopt;
  auto columns = spans(image.width, width);
  auto rows = spans(image.height, height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // One source row is converted to gray once, then summed per target column, so overlapping column
  // spans don't convert a pixel twice.
  std::vector<std::uint32_t> luma(static_cast<std::size_t>(image.width));
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width));
  const bool rgba = image.format == Image::Format::rgba8;

  for (int ty = 0; ty < height; ++ty) {
    auto [y0, y1] = rows[static_cast<std::size_t>(ty)];
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = y0; y < y1; ++y) {
      // Rows are found through bytesPerRow, not the width, since a row may be longer than its
      // pixels.
      const std::uint8_t* row =
          image.pixels.data() + static_cast<std::size_t>(y) * image.bytesPerRow;
      for (int x = 0; x < image.width; ++x) {
        if (rgba) {
          luma[static_cast<std::size_t>(x)] = Image::luma(row + static_cast<std::size_t>(x) * 4);
        } else {
          luma[static_cast<std::size_t>(x)] = row[x];
        }
      }
      for (int tx = 0; tx < width; ++tx) {
        auto [x0, x1] = columns[static_cast<std::size_t>(tx)];
        std::uint64_t s = 0;
        for (int x = x0; x < x1; ++x) s += luma[static_cast<std::size_t>(x)];
        sums[static_cast<std::size_t>(tx)] += s;
      }
    }
    for (int tx = 0; tx < width; ++tx) {
      auto [x0, x1] = columns[static_cast<std::size_t>(tx)];
      std::uint64_t count =
          static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
      // The count can't be zero because spans are never empty.
      out[static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(tx)] =
          static_cast<std::uint8_t>((sums[static_cast<std::size_t>(tx)] + count / 2) / count);
    }
  }
  return out;
}

bool fingerprintsDiffer(const std::vector<std::uint8_t>& stored,
                        const std::vector<std::uint8_t>& fresh) {
  if (stored.size() != fresh.size()) return true;
  // A sum, not a count of strongly changed cells: a small letter shrinks to a few faint cells.
  int changed = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    changed += std::abs(static_cast<int>(stored[i]) - static_cast<int>(fresh[i]));
    // Stopping here also keeps the sum far from overflowing, however long the fingerprints are.
    if (changed >= fingerprintChangeThreshold) return true;
  }
  return false;
}

std::pair<int, int> fingerprintOwnRowsOfBand(int fingerprintRows, int band, int count) {
  if (count <= 0) return {0, fingerprintRows};
  // The start rounds down and the end rounds up, so a row straddling two bands belongs to both.
  // With 180 rows and 7 bands, band 0 owns [0,26) and band 1 owns [25,52).
  auto first = static_cast<int>(static_cast<std::int64_t>(fingerprintRows) * band / count);
  auto last = static_cast<int>(
      (static_cast<std::int64_t>(fingerprintRows) * (band + 1) + count - 1) / count);
  return {first, last};
}

std::pair<int, int> fingerprintRowsOfBand(int fingerprintRows, int band, int count) {
  auto [first, last] = fingerprintOwnRowsOfBand(fingerprintRows, band, count);
  // Band 1 of that example widens to [24,53); the outermost bands are clamped to the fingerprint.
  return {std::max(0, first - 1), std::min(fingerprintRows, last + 1)};
}

namespace {

// Calls `counted(row, difference)` for every difference `bandChanged` counts, until it says stop;
// false when the fingerprints do not have the band's shape.
template <typename Counted>
bool countDifferences(const std::vector<std::uint8_t>& stored,
                      const std::vector<std::uint8_t>& fresh, int fingerprintRows, int band,
                      int count, const std::vector<CellBox>& mine,
                      const std::vector<CellBox>& others, Counted counted) {
  auto [first, last] = fingerprintRowsOfBand(fingerprintRows, band, count);
  auto [ownFirst, ownLast] = fingerprintOwnRowsOfBand(fingerprintRows, band, count);
  if (stored.size() != fresh.size() ||
      stored.size() != static_cast<std::size_t>(last - first) * fingerprintWidth)
    return false;
  auto under = [](const std::vector<CellBox>& boxes, int row, int column) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const CellBox& b) {
      return row >= b.top && row < b.bottom && column >= b.left && column < b.right;
    });
  };
  for (int row = first; row < last; ++row) {
    bool own = row >= ownFirst && row < ownLast;
    for (int column = 0; column < fingerprintWidth; ++column) {
      auto i = static_cast<std::size_t>(row - first) * fingerprintWidth +
               static_cast<std::size_t>(column);
      int difference = std::abs(static_cast<int>(stored[i]) - static_cast<int>(fresh[i]));
      if (difference == 0) continue;
      // A cell under one of the band's own lines counts even in a margin row and even if a
      // neighbour's line covers it too. Any other cell counts only in the band's own rows and
      // outside the neighbours' lines.
      if (!under(mine, row, column) && (!own || under(others, row, column))) continue;
      // An early stop still returns true, as false is reserved for a shape mismatch.
      if (!counted(row, difference)) return true;
    }
  }
  return true;
}

}  // namespace

bool bandChanged(const std::vector<std::uint8_t>& stored, const std::vector<std::uint8_t>& fresh,
                 int fingerprintRows, int band, int count, const std::vector<CellBox>& mine,
                 const std::vector<CellBox>& others) {
  if (stored.size() != fresh.size()) return true;
  int changed = 0;
  bool shaped = countDifferences(stored, fresh, fingerprintRows, band, count, mine, others,
                                 [&](int, int difference) {
                                   changed += difference;
                                   return changed < fingerprintChangeThreshold;
                                 });
  // Equal lengths that don't fit the band can't be mapped to rows, so the boxes are ignored and
  // all bytes are compared.
  if (!shaped) return fingerprintsDiffer(stored, fresh);
  return changed >= fingerprintChangeThreshold;
}

std::optional<std::pair<int, int>> changedRows(const std::vector<std::uint8_t>& stored,
                                               const std::vector<std::uint8_t>& fresh,
                                               int fingerprintRows, int band, int count,
                                               const std::vector<CellBox>& mine,
                                               const std::vector<CellBox>& others) {
  std::optional<std::pair<int, int>> rows;
  countDifferences(stored, fresh, fingerprintRows, band, count, mine, others, [&](int row, int) {
    // Grows one enclosing range, so unchanged rows in between are included: differences in rows 30
    // and 32 give [30,33). The threshold plays no part, so even a single faint difference yields a
    // range.
    rows = rows ? std::pair{std::min(rows->first, row), std::max(rows->second, row + 1)}
                : std::pair{row, row + 1};
    return true;
  });
  return rows;
}

std::vector<std::uint8_t> bandFingerprint(const std::vector<std::uint8_t>& fingerprint, int band,
                                          int count) {
  // Integer division ignores an incomplete last row, which keeps the copied range inside the
  // array.
  int rows = static_cast<int>(fingerprint.size() / fingerprintWidth);
  auto [first, last] = fingerprintRowsOfBand(rows, band, count);
  if (last <= first) return {};
  return std::vector<std::uint8_t>(
      fingerprint.begin() + static_cast<std::ptrdiff_t>(first) * fingerprintWidth,
      fingerprint.begin() + static_cast<std::ptrdiff_t>(last) * fingerprintWidth);
}

}  // namespace tarvolen
