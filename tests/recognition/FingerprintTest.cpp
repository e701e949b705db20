/*
 * Checks the small gray fingerprints used to tell whether a display's picture has changed.
 * grayThumbnail shrinks an image to gray bytes, fingerprintHeight picks the row count for a width
 * of 320, and fingerprintsDiffer compares two results. The band functions cut a fingerprint into
 * overlapping horizontal parts, so that a change can be tied to a region.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "recognition/Fingerprint.h"

namespace tarvolen {
namespace {

TEST(Fingerprint, HeightFollowsTheDisplayShape) {
  struct Case {
    int width, height, expected;
  };
  // The height is 320 × height / width, truncated: 320 × 982 / 1512 is 207.8 and gives 207. It
  // never drops below 1, and a width of zero gives 1 as well.
  for (auto c : std::vector<Case>{{1512, 982, 207},
                                  {1920, 1080, 180},
                                  {320, 1, 1},
                                  {1000, 3, 1},  // 0.96 rows
                                  {640, 4, 2},
                                  {1000, 6, 1},  // 1.92 rows
                                  {0, 500, 1}}) {
    EXPECT_EQ(fingerprintHeight(c.width, c.height), c.expected) << c.width << "×" << c.height;
  }
}

// `positions` bytes, spread over the array, moved by `by`.
std::vector<std::uint8_t> changed(std::vector<std::uint8_t> bytes, int positions, int by) {
  // Every seventh byte is moved. The vector is a copy, so the caller's base stays unchanged, and
  // the cast keeps the low eight bits, so a negative step works too.
  for (int i = 0; i < positions; ++i) {
    auto& b = bytes[static_cast<std::size_t>(i) * 7];
    b = static_cast<std::uint8_t>(b + by);
  }
  return bytes;
}

TEST(Fingerprint, DiffersOnlyPastTheThresholds) {
  const std::vector<std::uint8_t> base(320 * 200, 28);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> fresh;
    bool differs;
  };
  // The outcomes fit the summed absolute change reaching 8: one step of 7 and three of 2 (6) pass
  // as equal, while one of 8 and four of 2 differ. A change of 1 everywhere adds up as well, and a
  // different size counts as a change without comparing bytes.
  std::vector<Case> cases{
      {"identical", base, false},
      {"one position by 7", changed(base, 1, 7), false},
      {"one position by 8", changed(base, 1, 8), true},
      {"one position by 8 downwards", changed(base, 1, -8), true},
      {"three positions by 2", changed(base, 3, 2), false},
      {"four positions by 2", changed(base, 4, 2), true},
      {"12 positions by 200", changed(base, 12, 200), true},
      {"every position by 1", std::vector<std::uint8_t>(base.size(), 29), true},
      {"one row shorter", std::vector<std::uint8_t>(320 * 199, 28), true},
      {"empty", {}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(fingerprintsDiffer(base, c.fresh), c.differs) << c.what;
}

Image gray(int width, int height, std::vector<std::uint8_t> pixels, std::size_t bytesPerRow = 0) {
  Image image;
  image.width = width;
  image.height = height;
  image.format = Image::Format::gray8;
  // Zero means rows without padding. The pixel count is not checked against the size, which lets a
  // test build a buffer that is too short.
  image.bytesPerRow = bytesPerRow ? bytesPerRow : static_cast<std::size_t>(width);
  image.pixels = std::move(pixels);
  return image;
}

TEST(Fingerprint, BandsCoverTheirRowsAndOneMoreOnEitherSide) {
  struct Case {
    int rows, band, count;
    std::pair<int, int> expected;
  };
  // The start is rounded down and the end up, then one row is added on each side and the result is
  // kept inside the picture. Band 1 of 3 in 200 rows spans 66.7 to 133.3, so 66 to 134, and with
  // the margin 65 to 135.
  for (const auto& c : std::vector<Case>{{180, 0, 8, {0, 24}},
                                         {180, 3, 8, {66, 91}},
                                         {180, 7, 8, {156, 180}},
                                         {200, 1, 3, {65, 135}},
                                         {1, 0, 1, {0, 1}}})
    EXPECT_EQ(fingerprintRowsOfBand(c.rows, c.band, c.count), c.expected)
        << c.rows << " rows, band " << c.band << " of " << c.count;
  std::vector<std::uint8_t> fingerprint(320 * 6);
  // Each byte holds its row number, so the first and last byte of a cut show which rows it took.
  // Band 1 of 3 owns rows 2 and 3 and gets 1 and 4 as margin.
  for (std::size_t i = 0; i < fingerprint.size(); ++i)
    fingerprint[i] = static_cast<std::uint8_t>(i / 320);
  auto middle = bandFingerprint(fingerprint, 1, 3);
  ASSERT_EQ(middle.size(), 320u * 4);
  EXPECT_EQ(middle.front(), 1);
  EXPECT_EQ(middle.back(), 4);
}

TEST(Fingerprint, ThumbnailAveragesEachBlockOfSourcePixels) {
  // 4 × 2 with padded rows; the padding (99) must never be read.
  Image image = gray(4, 2, {0, 100, 10, 10, 99, 99, 200, 56, 30, 30, 99, 99}, 6);
  // The left block is (0 + 100 + 200 + 56) / 4 = 89 and the right one (10 + 10 + 30 + 30) / 4 =
  // 20.
  auto thumb = grayThumbnail(image, 2, 1);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(*thumb, (std::vector<std::uint8_t>{89, 20}));

  // Enlarging repeats pixels instead of leaving holes.
  auto enlarged = grayThumbnail(gray(1, 1, {42}), 3, 2);
  ASSERT_TRUE(enlarged);
  EXPECT_EQ(*enlarged, std::vector<std::uint8_t>(6, 42));
}

TEST(Fingerprint, ThumbnailOfColourUsesLuminance) {
  Image image;
  image.width = 3;
  image.height = 1;
  image.bytesPerRow = 12;
  // White, red and blue at four bytes each. A plain average would give 85 for both red and blue;
  // the weighting makes red 77 and blue 29.
  image.pixels = {255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};
  auto thumb = grayThumbnail(image, 3, 1);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(*thumb, (std::vector<std::uint8_t>{255, 77, 29}));
}

TEST(Fingerprint, ThumbnailOfAnUnreadableImageIsNothing) {
  EXPECT_FALSE(grayThumbnail(Image{}, 320, 200));
  // 4 × 4 gray pixels need 16 bytes, so 15 must be refused before reading past the end. The next
  // case has enough bytes and fails on the zero target width.
  EXPECT_FALSE(grayThumbnail(gray(4, 4, std::vector<std::uint8_t>(15, 0)), 2, 2));  // short buffer
  EXPECT_FALSE(grayThumbnail(gray(4, 4, std::vector<std::uint8_t>(16, 0)), 0, 2));
}

}  // namespace
}  // namespace tarvolen
