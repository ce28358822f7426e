#include "calibration/frame_analysis/ring_background.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"

namespace {

// The ring of MaxStarDiameter 5 (radius 4.5), worked out by hand: offset of
// direction i (10 degrees apart) is (floor(4.5 cos a + 0.5), floor(4.5 sin
// a + 0.5)); the twelve directions 30, 50, 70, 120, 140, 160, 210, 230,
// 250, 300, 320, 340 degrees repeat the offset before them.
const std::vector<std::pair<int, int>> kRing = {
    {5, 0},   {4, 1},   {4, 2},   {3, 3},   {2, 4},   {1, 4},   {0, 5},   {-1, 4},
    {-2, 4},  {-3, 3},  {-4, 2},  {-4, 1},  {-4, 0},  {-4, -1}, {-4, -2}, {-3, -3},
    {-2, -4}, {-1, -4}, {0, -4},  {1, -4},  {2, -4},  {3, -3},  {4, -2},  {4, -1}};

class RingBackgroundTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    MaxStarDiameter = 5.0F;
    image.assign(static_cast<std::size_t>(ImageWidth * ImageHeight), 0);
    mask.assign(image.size(), 255);
  }

  std::size_t At(int x, int y) const { return static_cast<std::size_t>(y * ImageWidth + x); }

  // Fills every pixel off the ring around (cx, cy) with `off`, so that a
  // sample taken from anywhere else shows in the result.
  void FillOffRing(int cx, int cy, std::uint8_t off) {
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = off;
    for (const auto& [dx, dy] : kRing) {
      if (cx + dx >= 0 && cx + dx < ImageWidth && cy + dy >= 0 && cy + dy < ImageHeight) {
        image[At(cx + dx, cy + dy)] = 0;
      }
    }
  }

  // Masks out every ring pixel except the first `keep`, which get `values`.
  void KeepRingSamples(int cx, int cy, const std::vector<std::uint8_t>& values) {
    for (std::size_t k = 0; k < kRing.size(); ++k) {
      const std::size_t p = At(cx + kRing[k].first, cy + kRing[k].second);
      if (k < values.size()) {
        image[p] = values[k];
      } else {
        mask[p] = 0;
      }
    }
  }

  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> mask;
};

TEST_F(RingBackgroundTest, SamplesExactlyTheRingPixels) {
  FillOffRing(100, 100, 250);
  for (std::size_t k = 0; k < kRing.size(); ++k) {
    image[At(100 + kRing[k].first, 100 + kRing[k].second)] = 20;
  }
  std::uint8_t background = 1, hundredths = 1;
  RingBackground(image.data(), mask.data(), 100, 100, 1, &background, &hundredths);
  EXPECT_EQ(background, 20);
  EXPECT_EQ(hundredths, 0);
}

// Sorted samples, positions n/4 .. 3n/4 averaged by integer division.
struct MiddleMeanCase {
  std::vector<std::uint8_t> samples;
  int background;
  int hundredths;
  friend std::ostream& operator<<(std::ostream& out, const MiddleMeanCase& c) {
    return out << c.samples.size() << " samples";
  }
};

class RingMiddleMeanTest : public RingBackgroundTest,
                           public testing::WithParamInterface<MiddleMeanCase> {};

TEST_P(RingMiddleMeanTest, AveragesTheMiddleHalf) {
  const MiddleMeanCase& c = GetParam();
  FillOffRing(200, 150, 250);
  KeepRingSamples(200, 150, c.samples);
  std::uint8_t background = 0, hundredths = 0;
  RingBackground(image.data(), mask.data(), 200, 150, 0, &background, &hundredths);
  EXPECT_EQ(background, c.background);
  EXPECT_EQ(hundredths, c.hundredths);
}

// Hand values: n = 3 uses all three (10 + 10 + 11 = 31, 31 / 3 = 10 rest 1
// = 33 hundredths); n = 4 the upper three of 40, 10, 30, 20 (20 + 30 + 40);
// n = 24 the sorted positions 6 .. 18 of 0, 2, .., 46 (12 + .. + 36 = 312,
// 312 / 13 = 24); n = 5 positions 1 .. 3 of 7, 9, 8, 1, 100 sorted 1, 7, 8,
// 9, 100 (7 + 8 + 9 = 24, 8).  n = 1 and n = 2: 10 / 1; 5 + 6 = 11, 11 / 2 =
// 5 rest 1 = 50 hundredths.
INSTANTIATE_TEST_SUITE_P(HandValues, RingMiddleMeanTest,
                         testing::Values(MiddleMeanCase{{10, 10, 11}, 10, 33},
                                         MiddleMeanCase{{40, 10, 30, 20}, 30, 0},
                                         MiddleMeanCase{{0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22,
                                                         24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46},
                                                        24,
                                                        0},
                                         MiddleMeanCase{{7, 9, 8, 1, 100}, 8, 0}, MiddleMeanCase{{10}, 10, 0},
                                         MiddleMeanCase{{5, 6}, 5, 50}),
                         PrintedName());

TEST_F(RingBackgroundTest, CornerSamplesOnlyTheFramePartAndCompensates) {
  // At (0, 0) the ring pixels with dx >= 0 and dy >= 0 lie inside: (5, 0),
  // (4, 1), (4, 2), (3, 3), (2, 4), (1, 4), (0, 5), n = 7 of N = 24.
  image.assign(image.size(), 100);
  std::uint8_t background = 0, hundredths = 0;
  RingBackground(image.data(), mask.data(), 0, 0, 0, &background, &hundredths);
  EXPECT_EQ(background, 100);
  // Raised by 100 * 17 / 24 = 70.8: trunc(170.8).
  RingBackground(image.data(), mask.data(), 0, 0, 1, &background, &hundredths);
  EXPECT_EQ(background, 170);
  EXPECT_EQ(hundredths, 0);
  // 200 + 141.7 is capped.
  image.assign(image.size(), 200);
  RingBackground(image.data(), mask.data(), 0, 0, 1, &background, nullptr);
  EXPECT_EQ(background, 255);
}

TEST_F(RingBackgroundTest, CompensationKeepsTheHundredthsOfThePlainMean) {
  // Corner (383, 287): the ring pixels with dx <= 0 and dy <= 0 lie inside:
  // (-4, 0), (-4, -1), (-4, -2), (-3, -3), (-2, -4), (-1, -4), (0, -4), n = 7.
  image.assign(image.size(), 0);
  const std::vector<std::pair<int, int>> inside = {{-4, 0},  {-4, -1}, {-4, -2}, {-3, -3},
                                                   {-2, -4}, {-1, -4}, {0, -4}};
  const std::uint8_t values[7] = {10, 11, 11, 12, 12, 12, 90};
  for (std::size_t k = 0; k < inside.size(); ++k) {
    image[At(383 + inside[k].first, 287 + inside[k].second)] = values[k];
  }
  // Positions 1 .. 5: 11 + 11 + 12 + 12 + 12 = 58, mean 11 rest 3 = 60
  // hundredths; raised: 11 + 11 * 17 / 24 = 18.79, trunc 18.
  std::uint8_t background = 0, hundredths = 0;
  RingBackground(image.data(), mask.data(), 383, 287, 1, &background, &hundredths);
  EXPECT_EQ(background, 18);
  EXPECT_EQ(hundredths, 60);
}

TEST_F(RingBackgroundTest, NoUsableSampleGivesZero) {
  image.assign(image.size(), 77);
  mask.assign(mask.size(), 0);
  std::uint8_t background = 9, hundredths = 9;
  RingBackground(image.data(), mask.data(), 100, 100, 1, &background, &hundredths);
  EXPECT_EQ(background, 0);
  EXPECT_EQ(hundredths, 0);
}

TEST_F(RingBackgroundTest, RingIsFixedByTheFirstCall) {
  FillOffRing(100, 100, 250);
  for (const auto& [dx, dy] : kRing) image[At(100 + dx, 100 + dy)] = 30;
  std::uint8_t background = 0;
  RingBackground(image.data(), mask.data(), 100, 100, 0, &background, nullptr);
  ASSERT_EQ(background, 30);
  // A larger diameter later would reach the 250s; the ring stays.
  MaxStarDiameter = 10.0F;
  RingBackground(image.data(), mask.data(), 100, 100, 0, &background, nullptr);
  EXPECT_EQ(background, 30);
}

}  // namespace
