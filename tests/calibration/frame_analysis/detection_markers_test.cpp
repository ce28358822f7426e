#include "calibration/frame_analysis/detection_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "calibration/frame_analysis/frame_analysis.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

class DetectionMarkersTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    plate = NewClearedPlate();
    plate->MaxRefStarMagnitude = 6.0F;
    const auto pixels = static_cast<std::size_t>(ImageWidth * ImageHeight);
    image.assign(pixels, 0);
    hits.assign(pixels, 0);
    hitImage.assign(pixels, 0);
  }

  std::size_t At(int x, int y) const { return static_cast<std::size_t>(y * ImageWidth + x); }

  // Pixels of `image` that hold `value`.
  PixelSet PixelsOf(int value) const {
    PixelSet set;
    for (int y = 0; y < ImageHeight; ++y) {
      for (int x = 0; x < ImageWidth; ++x) {
        if (image[At(x, y)] == value) set.insert({x, y});
      }
    }
    return set;
  }

  int Mark(const std::vector<RefStar>& list, const std::vector<DetectedStar>& stars, int call) {
    return MarkUnmatched(plate.get(), list.data(), static_cast<int>(list.size()), stars.data(),
                         static_cast<int>(stars.size()), call, hits.data(), hitImage.data(), image.data());
  }

  static RefStar StarAt(float x, float y, float magnitude) {
    RefStar star{};
    star.X = x;
    star.Y = y;
    star.Magnitude = magnitude;
    return star;
  }

  PlatePtr plate;
  std::vector<std::uint8_t> image;
  std::vector<std::uint16_t> hits;
  std::vector<std::uint8_t> hitImage;
};

TEST_F(DetectionMarkersTest, MatchedPairGetsDiamondAndCrossInWhite) {
  // Star at magnitude 6.0 (= MaxRefStarMagnitude): radius 2, the four
  // pixels around the rounded position (51, 60).  Detection of magnitude
  // 7.9: half-size floor(0.05) = 0, raised to 1; the lines run from
  // (floor(X - 1), floor(Y - 1)) = (149, 99) to (151, 101) and from (151, 99)
  // to (149, 101), each ending one pixel short of its end point.
  DrawMatchedPair(plate.get(), StarAt(50.7F, 60.2F, 6.0F), DetectedStar{150.2F, 100.6F, 7.9F, 10},
                  image.data());
  const PixelSet expected = {{51, 61}, {52, 60}, {51, 59}, {50, 60},
                             {149, 99}, {150, 100}, {151, 99}};
  EXPECT_EQ(PixelsOf(255), expected);
}

TEST_F(DetectionMarkersTest, UnmatchedStarsAndDetectionsInGrey) {
  // Unmatched star: diamond at the floor of its position (50, 60), not the
  // rounded one; a star fainter than MaxRefStarMagnitude gets nothing, and
  // a marked one (X <= 0) neither.  Unmatched detection of magnitude 6.0:
  // half-size 1 at (200, 100).
  const std::vector<RefStar> list = {StarAt(50.7F, 60.2F, 6.0F), StarAt(80.0F, 80.0F, 6.5F),
                                     StarAt(-120.0F, 80.0F, 1.0F)};
  const std::vector<DetectedStar> stars = {{200.9F, 100.1F, 6.0F, 10}, {-250.0F, 100.0F, 1.0F, 10}};
  EXPECT_EQ(Mark(list, stars, 1), 0);
  const PixelSet expected = {{50, 61}, {51, 60}, {50, 59}, {49, 60},
                             {199, 99}, {200, 100}, {201, 99}};
  EXPECT_EQ(PixelsOf(64), expected);
  EXPECT_EQ(hits[At(200, 100)], 1);
  EXPECT_EQ(hits[At(250, 100)], 0);
}

TEST_F(DetectionMarkersTest, FaintDetectionsGetNoOrAReversedCross) {
  // Half-size floor((6 - 7.5 + 2) / 2) = 0: both ends coincide, nothing.
  // Half-size floor((6 - 9.5 + 2) / 2) = -1: lines from (px + 1, py + 1) to
  // (px - 1, py - 1) and from (px - 1, py + 1) to (px + 1, py - 1).
  EXPECT_EQ(Mark({}, {{100.5F, 100.5F, 7.5F, 10}}, 1), 0);
  EXPECT_TRUE(PixelsOf(64).empty());
  EXPECT_EQ(Mark({}, {{200.5F, 100.5F, 9.5F, 10}}, 1), 0);
  const PixelSet expected = {{201, 101}, {200, 100}, {199, 101}};
  EXPECT_EQ(PixelsOf(64), expected);
}

// Markers of absurd magnitudes: a diamond of radius about 10^30 has no pixel
// in the frame, a cross of half-size about 10^30 spans the frame along both
// diagonals through its centre.  Matched pair: the detection (150.2, 100.6)
// gives the lines x - y = 150 - 100 and x + y = 150 + 100.  Unmatched: the
// faint detection at the floor (200, 100) gives x - y = 100 and x + y = 300.
// The lines are drawn by steps of one pixel length in single precision, so
// a pixel may stand beside the diagonal where a step rounds the two
// coordinates differently.
TEST_F(DetectionMarkersTest, MarkersOfAbsurdMagnitudesStopAtTheFrame) {
  const auto expectDiagonals = [this](int value, int difference, int sum) {
    const PixelSet drawn = PixelsOf(value);
    for (int y = 0; y < ImageHeight; ++y) {
      for (int x = 0; x < ImageWidth; ++x) {
        if (x - y == difference || x + y == sum) {
          EXPECT_EQ(drawn.count({x, y}), 1U) << x << ", " << y;
        }
      }
    }
    for (const auto& [x, y] : drawn) {
      EXPECT_TRUE(std::abs(x - y - difference) <= 1 || std::abs(x + y - sum) <= 1) << x << ", " << y;
    }
    EXPECT_LT(drawn.size(), 2U * 288U + 10U);
  };
  DrawMatchedPair(plate.get(), StarAt(50.7F, 60.2F, -1.0e30F), DetectedStar{150.2F, 100.6F, -1.0e30F, 10},
                  image.data());
  expectDiagonals(255, 50, 250);

  image.assign(image.size(), 0);
  EXPECT_EQ(Mark({StarAt(50.7F, 60.2F, -1.0e30F)}, {{200.9F, 100.1F, 1.0e30F, 10}}, 1), 0);
  expectDiagonals(64, 100, 300);
}

TEST_F(DetectionMarkersTest, DetectionOnAnOftenHitPixelIsPersistent) {
  // First call: T = 3.  A counter that reaches 4 makes its detection
  // persistent and undrawn; one that reaches 3 does not.
  hits[At(100, 100)] = 3;
  hits[At(200, 100)] = 2;
  EXPECT_EQ(Mark({}, {{100.5F, 100.5F, 4.0F, 10}, {200.5F, 100.5F, 4.0F, 10}}, 1), 1);
  EXPECT_EQ(hits[At(100, 100)], 4);
  EXPECT_EQ(hits[At(200, 100)], 3);
  EXPECT_EQ(image[At(100, 100)], 0);
  EXPECT_EQ(image[At(200, 100)], 64);
}

TEST_F(DetectionMarkersTest, CountersSaturateInsteadOfWrapping) {
  hits[At(100, 100)] = 65535;
  EXPECT_EQ(Mark({}, {{100.5F, 100.5F, 4.0F, 10}}, 1), 1);
  EXPECT_EQ(hits[At(100, 100)], 65535);
}

// Hit image for a counter at a call: trunc(counter 255 / T), at most 255,
// T = call / 4 within 3 .. 255.
struct HitImageCase {
  int call;
  int counter;
  int shown;
  friend std::ostream& operator<<(std::ostream& out, const HitImageCase& c) {
    return out << "call " << c.call << " counter " << c.counter;
  }
};

class HitImageTest : public DetectionMarkersTest, public testing::WithParamInterface<HitImageCase> {};

TEST_P(HitImageTest, ScalesCountersByTheThreshold) {
  hits[At(10, 10)] = static_cast<std::uint16_t>(GetParam().counter);
  hitImage.assign(hitImage.size(), 99);
  Mark({}, {}, GetParam().call);
  EXPECT_EQ(hitImage[At(10, 10)], GetParam().shown);
  EXPECT_EQ(hitImage[At(11, 10)], 0);
}

// T = 3 up to call 15: 1 -> 85, 2 -> 170, 3 and more -> 255; call 16: T = 4,
// 1 -> 63; call 100: T = 25, 10 -> 102; call 1020 and beyond: T = 255, so a
// counter shows as itself, 300 as 255.
INSTANTIATE_TEST_SUITE_P(HandValues, HitImageTest,
                         testing::Values(HitImageCase{1, 1, 85}, HitImageCase{1, 2, 170},
                                         HitImageCase{1, 3, 255}, HitImageCase{15, 40000, 255},
                                         HitImageCase{15, 1, 85}, HitImageCase{16, 1, 63},
                                         HitImageCase{100, 10, 102}, HitImageCase{1020, 254, 254},
                                         HitImageCase{5000, 254, 254}, HitImageCase{5000, 300, 255}),
                         PrintedName());

}  // namespace
