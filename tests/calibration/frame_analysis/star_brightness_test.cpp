#include "calibration/frame_analysis/star_brightness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/globals.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"

namespace {

// magnitude = -2.5 log10(sum) + 10 with the identity gamma table.
class StarBrightnessTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    for (int v = 0; v < 256; ++v) GammaTable[v] = v;
    plate = NewClearedPlate();
    plate->PhotometricSlope = -2.5F;
    plate->PhotometricOffset = 10.0F;
    image.assign(static_cast<std::size_t>(ImageWidth * ImageHeight), 10);
  }

  void Set(int x, int y, std::uint8_t v) { image[static_cast<std::size_t>(y * ImageWidth + x)] = v; }
  float Measure(int bg, int x, int y) const {
    return ComputeBrightness(plate.get(), image.data(), bg, x, y);
  }
  static float Magnitude(double sum) { return static_cast<float>(-2.5 * std::log10(sum) + 10.0); }

  PlatePtr plate;
  std::vector<std::uint8_t> image;
};

TEST_F(StarBrightnessTest, SumsTheFourConnectedExcessAboveTheThreshold) {
  // A plus of five pixels, a pixel just at bg + 3 beside it, one at bg + 2
  // (not taken) and one touching only at a corner (not taken).
  Set(100, 100, 200);
  Set(99, 100, 100);
  Set(101, 100, 100);
  Set(100, 99, 50);
  Set(100, 101, 50);
  Set(102, 100, 13);  // bg + 3: taken, excess 3
  Set(100, 98, 12);   // bg + 2: left
  Set(101, 102, 250);  // touches (100, 101) only at a corner
  // Excess over 10: 190 + 90 + 90 + 40 + 40 + 3 = 453.
  EXPECT_FLOAT_EQ(Measure(10, 100, 100), Magnitude(453.0));
}

TEST_F(StarBrightnessTest, FaintStarIsFlooredAtGammaFifteen) {
  // Excess 10 alone: raised to GammaTable[15] = 15.
  Set(50, 60, 20);
  EXPECT_FLOAT_EQ(Measure(10, 50, 60), Magnitude(15.0));
  // With gamma 2 (entry v = trunc(sqrt v)) the floor is GammaTable[15] = 3.
  for (int v = 0; v < 256; ++v) GammaTable[v] = static_cast<int>(std::sqrt(static_cast<double>(v)));
  EXPECT_FLOAT_EQ(Measure(10, 50, 60), Magnitude(3.0));
}

TEST_F(StarBrightnessTest, StarPixelBelowTheBackgroundAddsGammaZero) {
  // Excess -15: no table entry; it contributes GammaTable[0] and the sum is
  // floored.  A table whose entries all differ shows a wrong index.
  for (int v = 0; v < 256; ++v) GammaTable[v] = 1000 + v;
  GammaTable[0] = 0;
  Set(70, 70, 5);
  EXPECT_FLOAT_EQ(Measure(20, 70, 70), Magnitude(1015.0));
}

TEST_F(StarBrightnessTest, BackgroundOutsideTheByteRangeIsClamped) {
  // bg -10 is taken as 0: excess 250 at the star pixel; its neighbours of
  // 10 are at least 0 + 3 and add 10 each, over the whole window of 10s:
  // 250 + 2600 * 10.  Unclamped the index would be 260 and the visited
  // pixels (0) would pass the threshold again.
  Set(200, 150, 250);
  EXPECT_FLOAT_EQ(Measure(-10, 200, 150), Magnitude(250.0 + 2600.0 * 10.0));
  // bg 300 is taken as 255: nothing reaches 258.
  EXPECT_FLOAT_EQ(Measure(300, 200, 150), Magnitude(15.0));
}

TEST_F(StarBrightnessTest, WindowStartsAtTheFrameCorner) {
  // A star at (2, 2) and a bright pixel at (50, 2): the window covers
  // columns 0 .. 50, so the run of 30s from (2, 2) to (50, 2) counts whole,
  // and (51, 2) beyond it does not.
  for (int x = 2; x <= 51; ++x) Set(x, 2, 30);
  // 49 pixels of excess 20.
  EXPECT_FLOAT_EQ(Measure(10, 2, 2), Magnitude(49.0 * 20.0));
}

TEST_F(StarBrightnessTest, RegionLargerThanTheWindowCountsOnlyTheWindow) {
  image.assign(image.size(), 200);
  EXPECT_FLOAT_EQ(Measure(0, 192, 144), Magnitude(51.0 * 51.0 * 200.0));
  // At a far corner the window is the last 51 x 51 pixels of the frame.
  EXPECT_FLOAT_EQ(Measure(0, 383, 287), Magnitude(51.0 * 51.0 * 200.0));
}

TEST_F(StarBrightnessTest, CoordinatesOutsideTheFrameAreClamped) {
  Set(383, 0, 110);
  EXPECT_FLOAT_EQ(Measure(10, 1000, -5), Magnitude(100.0));
}

TEST_F(StarBrightnessTest, LeavesTheFrameUntouched) {
  Set(100, 100, 200);
  Set(101, 100, 200);
  const std::vector<std::uint8_t> before = image;
  Measure(10, 100, 100);
  EXPECT_EQ(image, before);
}

}  // namespace
