#include "calibration/frame_analysis/star_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "calibration/frame_analysis/frame_analysis.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"

namespace {

// magnitude = -2.5 log10(sum) + 10 with the identity gamma table.
class StarDetectionTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    MaxStarDiameter = 5.0F;
    for (int v = 0; v < 256; ++v) GammaTable[v] = v;
    plate = NewClearedPlate();
    plate->PhotometricSlope = -2.5F;
    plate->PhotometricOffset = 10.0F;
    pixels.assign(static_cast<std::size_t>(ImageWidth * ImageHeight), 0);
    stars.assign(DetectionTableSize, DetectedStar{});
    stackX.assign(FillStackSize, 0);
    stackY.assign(FillStackSize, 0);
  }

  void Set(int x, int y, std::uint8_t v) { pixels[static_cast<std::size_t>(y * ImageWidth + x)] = v; }
  void Block(int x0, int y0, int w, int h, std::uint8_t v) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) Set(x, y, v);
    }
  }
  int Detect() { return DetectStars(plate.get(), pixels.data(), stars.data(), stackX.data(), stackY.data()); }
  bool AllCleared() const {
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v == 0; });
  }

  PlatePtr plate;
  std::vector<std::uint8_t> pixels;
  std::vector<DetectedStar> stars;
  std::vector<int> stackX, stackY;
};

TEST_F(StarDetectionTest, SinglePixelStar) {
  Set(100, 50, 20);
  ASSERT_EQ(Detect(), 1);
  EXPECT_FLOAT_EQ(stars[0].X, 100.0F);
  EXPECT_FLOAT_EQ(stars[0].Y, 50.0F);
  EXPECT_EQ(stars[0].PixelSum, 20);
  EXPECT_FLOAT_EQ(stars[0].Magnitude, static_cast<float>(10.0 - 2.5 * std::log10(20.0)));
  EXPECT_TRUE(AllCleared());
}

TEST_F(StarDetectionTest, CentroidIsWeightedByTheGammaTable) {
  // Gamma 2: entry v = trunc(sqrt v); pixels 16 and 64 weigh 4 and 8.
  for (int v = 0; v < 256; ++v) GammaTable[v] = static_cast<int>(std::sqrt(static_cast<double>(v)));
  Set(10, 20, 16);
  Set(11, 20, 64);
  ASSERT_EQ(Detect(), 1);
  EXPECT_FLOAT_EQ(stars[0].X, (10.0F * 4 + 11.0F * 8) / 12.0F);
  EXPECT_FLOAT_EQ(stars[0].Y, 20.0F);
  EXPECT_EQ(stars[0].PixelSum, 12);
}

TEST_F(StarDetectionTest, PixelsTouchingOnlyAtACornerFormOneStar) {
  Set(100, 50, 10);
  Set(101, 51, 30);
  ASSERT_EQ(Detect(), 1);
  EXPECT_FLOAT_EQ(stars[0].X, (100.0F * 10 + 101.0F * 30) / 40.0F);
  EXPECT_FLOAT_EQ(stars[0].Y, (50.0F * 10 + 51.0F * 30) / 40.0F);
  EXPECT_EQ(stars[0].PixelSum, 40);
}

TEST_F(StarDetectionTest, UShapeReachedFromBothArmsIsOneStar) {
  // Two arms joined only at the bottom: the scan meets the left arm first
  // and the fill must collect the right arm too.
  Block(50, 50, 1, 4, 10);
  Block(54, 50, 1, 4, 10);
  Block(50, 53, 5, 1, 10);
  ASSERT_EQ(Detect(), 1);
  EXPECT_EQ(stars[0].PixelSum, 11 * 10);
  EXPECT_TRUE(AllCleared());
}

// Centroid limits: strictly inside (1, ImageWidth - 1) x (1, ImageHeight - 1).
struct BorderCase {
  int x1, w1;  // a pixel and its weight
  int x2, w2;  // a second pixel on the same row (w2 0: none)
  int y;
  int expected;
  friend std::ostream& operator<<(std::ostream& out, const BorderCase& c) {
    return out << "pixel " << c.x1 << "," << c.y << (c.w2 > 0 ? " and a second" : "");
  }
};

class StarDetectionBorderTest : public StarDetectionTest,
                                public testing::WithParamInterface<BorderCase> {};

TEST_P(StarDetectionBorderTest, KeepsCentroidsInsideTheBorder) {
  const BorderCase& c = GetParam();
  Set(c.x1, c.y, static_cast<std::uint8_t>(c.w1));
  if (c.w2 > 0) Set(c.x2, c.y, static_cast<std::uint8_t>(c.w2));
  EXPECT_EQ(Detect(), c.expected);
}

// x = 1 exactly is out, (1 * 4 + 2 * 1) / 5 = 1.2 is in, 382 in, 383 out;
// row 1 out, rows 2 and 286 in, 287 out.
INSTANTIATE_TEST_SUITE_P(Limits, StarDetectionBorderTest,
                         testing::Values(BorderCase{1, 20, 0, 0, 100, 0}, BorderCase{1, 4, 2, 1, 100, 1},
                                         BorderCase{382, 20, 0, 0, 100, 1}, BorderCase{383, 20, 0, 0, 100, 0},
                                         BorderCase{100, 20, 0, 0, 1, 0}, BorderCase{100, 20, 0, 0, 2, 1},
                                         BorderCase{100, 20, 0, 0, 286, 1},
                                         BorderCase{100, 20, 0, 0, 287, 0}),
                         PrintedName());

TEST_F(StarDetectionTest, SizeLimitFollowsMaxStarDiameter) {
  // MaxStarDiameter 5: sqrt(35) < 6 passes, sqrt(36) = 6 does not.
  Block(100, 100, 5, 7, 10);  // 35 pixels
  Block(200, 100, 6, 6, 10);  // 36 pixels
  ASSERT_EQ(Detect(), 1);
  EXPECT_EQ(stars[0].PixelSum, 350);
  EXPECT_TRUE(AllCleared());
}

TEST_F(StarDetectionTest, TooBrightGroupsAreDropped) {
  // Offset 4: a sum of 100 gives -2.5 * 2 + 4 = -1.0 exactly (dropped), 99
  // gives just above (kept).
  plate->PhotometricOffset = 4.0F;
  Set(100, 100, 100);
  Set(200, 100, 99);
  ASSERT_EQ(Detect(), 1);
  EXPECT_EQ(stars[0].PixelSum, 99);
}

TEST_F(StarDetectionTest, ZeroWeightGroupIsDropped) {
  // An empty gamma table gives the group no weight and no centroid.
  for (int v = 0; v < 256; ++v) GammaTable[v] = 0;
  Set(100, 100, 50);
  EXPECT_EQ(Detect(), 0);
  EXPECT_TRUE(AllCleared());
}

TEST_F(StarDetectionTest, AtMost999DetectionsAndEveryGroupIsCleared) {
  // 1200 single pixels two apart: 190 per row.
  int placed = 0;
  for (int y = 2; y < 286 && placed < 1200; y += 2) {
    for (int x = 2; x <= 380 && placed < 1200; x += 2) {
      Set(x, y, 20);
      ++placed;
    }
  }
  EXPECT_EQ(Detect(), MaxDetectedStars);
  EXPECT_TRUE(AllCleared());
  // The first 999 in scan order are the ones kept.
  EXPECT_FLOAT_EQ(stars[998].X, 2.0F + 2.0F * (998 % 190));
  EXPECT_FLOAT_EQ(stars[998].Y, 2.0F + 2.0F * (998 / 190));
}

TEST_F(StarDetectionTest, GroupBeyondTheStackIsSplitAndNothingIsLost) {
  // A solid block over the whole frame but its border is one
  // eight-connected group, but the fill stack (1001 entries, which the
  // sanitizer build holds to its size) cannot hold its frontier: pixels it
  // had no room for start a further group.  With limits that admit every
  // part, the parts add up to the block.
  MaxStarDiameter = 400.0F;
  plate->PhotometricOffset = 30.0F;
  Block(2, 2, 380, 284, 1);
  const int found = Detect();
  EXPECT_GT(found, 1);
  long total = 0;
  for (int i = 0; i < found; ++i) total += stars[static_cast<std::size_t>(i)].PixelSum;
  EXPECT_EQ(total, 380L * 284L);
  EXPECT_TRUE(AllCleared());
}

}  // namespace
