#include "calibration/frame_analysis/catalogue_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

#include "calibration/frame_analysis/frame_analysis.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/synthetic_camera.h"

namespace {

constexpr double kPi = std::numbers::pi;

// An order-1 camera of 1.5' per pixel whose plate centre (192, 144) looks
// at RA 0h, Dec 0.
CameraGeometry Camera() {
  CameraGeometry g;
  g.raHours = 0.0;
  g.deDeg = 0.0;
  g.scaleDeg = 1.5 / 60.0;
  return g;
}

RefStar ProjectedAt(float x, float y, float magnitude = 3.0F) {
  RefStar star{};
  star.X = x;
  star.Y = y;
  star.Magnitude = magnitude;
  return star;
}

DetectedStar DetectedAt(float x, float y) { return DetectedStar{x, y, 3.0F, 100}; }

class CatalogueMatchingTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 1;  // guided: pixel-to-sky without time transfer
    plate = MakeSyntheticCamera(Camera());
    plate->MaxRefStarMagnitude = 6.0F;
    image.assign(static_cast<std::size_t>(ImageWidth * ImageHeight), 7);
    pairStar.assign(FillStackSize, -1);
    pairDetection.assign(FillStackSize, -1);
  }

  // Textbook position of a pixel: RA hours (-12 .. 12 about 0), Dec degrees.
  static void SkyOf(double x, double y, double* raHours, double* deDeg) {
    const textbook::SkyPosition sky = CameraPixelToSky(Camera(), x, y);
    *raHours = sky.ra * 12.0 / kPi;
    if (*raHours > 12.0) *raHours -= 24.0;
    *deDeg = sky.de * 180.0 / kPi;
  }

  int Match(std::vector<RefStar>& list, std::vector<DetectedStar>& stars, float r2, float ox = 0.0F,
            float oy = 0.0F, float oRa = 0.0F, float oDe = 0.0F) {
    return MatchStars(plate.get(), list.data(), static_cast<int>(list.size()), stars.data(),
                      static_cast<int>(stars.size()), r2, ox, oy, oRa, oDe, pairStar.data(),
                      pairDetection.data(), image.data(), &sums);
  }

  PlatePtr plate;
  std::vector<std::uint8_t> image;
  std::vector<int> pairStar, pairDetection;
  NearPairSums sums{};
};

// --- time shift ---

struct ShiftCase {
  int palMode;
  float ra;       // hours
  int frames;     // frames between the row and the current frame
  float shifted;  // hours, hand value
  friend std::ostream& operator<<(std::ostream& out, const ShiftCase& c) {
    return out << "PalMode " << c.palMode << " ra " << c.ra << " frames " << c.frames;
  }
};

class ShiftTest : public CatalogueMatchingTest, public testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, MovesRaToTheRowsMoment) {
  const ShiftCase& c = GetParam();
  PalMode = c.palMode;
  std::vector<int> rows(static_cast<std::size_t>(ImageHeight), 1000);
  rows[40] = 1000 - c.frames;
  RefStar star = ProjectedAt(10.0F, 39.5F);  // row floor(39.5 + 0.5) = 40
  star.Ra = c.ra;
  ShiftProjectedStars(&star, 1, 1000, rows.data());
  EXPECT_FLOAT_EQ(star.Ra, c.shifted);
}

// 30 NTSC frames are 1 s: 5 + 1/3600 = 5.000278, cut to 5.0002; 30 PAL
// frames (also with PalMode NotSet) are 1.2 s: 5.000333, cut to 5.0003;
// 23.99995 + 9 PAL frames (0.36 s = 0.0001 h) is 24.00005, cut to 24.0000
// and wrapped to 0; -30 PAL frames take 0.0 to -0.000333, cut to -0.0004
// and not wrapped; no shift cuts 7.12345 to 7.1234.
INSTANTIATE_TEST_SUITE_P(HandValues, ShiftTest,
                         testing::Values(ShiftCase{0, 5.0F, 30, 5.0002F}, ShiftCase{1, 5.0F, 30, 5.0003F},
                                         ShiftCase{NotSet, 5.0F, 30, 5.0003F},
                                         ShiftCase{1, 23.99995F, 9, 0.0F}, ShiftCase{1, 0.0F, -30, -0.0004F},
                                         ShiftCase{1, 7.12345F, 0, 7.1234F}),
                         PrintedName());

TEST_F(CatalogueMatchingTest, ShiftTakesTheRowOfTheRoundedY) {
  PalMode = 0;
  std::vector<int> rows(static_cast<std::size_t>(ImageHeight), 500);
  rows[10] = 470;  // 30 frames earlier: +1 s
  RefStar above = ProjectedAt(10.0F, 10.49F);
  RefStar below = ProjectedAt(10.0F, 10.5F);  // row 11: no shift
  above.Ra = below.Ra = 2.0F;
  ShiftProjectedStars(&above, 1, 500, rows.data());
  ShiftProjectedStars(&below, 1, 500, rows.data());
  EXPECT_FLOAT_EQ(above.Ra, 2.0002F);
  EXPECT_FLOAT_EQ(below.Ra, 2.0F);
}

// --- match radius ---

TEST_F(CatalogueMatchingTest, RadiusFromTheCalibrationAccuracy) {
  // OcRms 1', 48 degrees over 288 rows: R = 1 * 5 / 60 * 288 / 48 = 0.5
  // pixel, so r^2 is raised to 2.0.
  OcRms = 1.0F;
  FieldSizeDeg = 48;
  std::vector<RefStar> list;
  for (int i = 0; i < 40; ++i) {
    const auto column = static_cast<float>(i % 12);
    const auto row = static_cast<float>(i / 12);
    list.push_back(ProjectedAt(10.0F + 30.0F * column, 20.0F + 30.0F * row));
  }
  std::vector<float> nearest(list.size());
  std::vector<int> order(list.size());
  EXPECT_FLOAT_EQ(MatchRadiusSquared(list.data(), 40, nearest.data(), order.data()), 2.0F);
  // OcRms 12': R = 6; forty stars 30 pixels apart give D = 29.9: r = 6.
  OcRms = 12.0F;
  EXPECT_FLOAT_EQ(MatchRadiusSquared(list.data(), 40, nearest.data(), order.data()), 36.0F);
  EXPECT_FLOAT_EQ(nearest[0], 900.0F);
}

TEST_F(CatalogueMatchingTest, RadiusFromTheCrowding) {
  // Twenty stars: one pair 3 pixels apart, the rest alone.  One in twenty
  // (a single star) has a neighbour within 3.0 pixels (bin 30): D = 2.9.
  OcRms = 60.0F;
  FieldSizeDeg = 48;
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F), ProjectedAt(103.0F, 100.0F)};
  for (int i = 0; i < 18; ++i) {
    const auto step = static_cast<float>(i);
    list.push_back(ProjectedAt(20.0F + 19.0F * step, 250.0F - 10.0F * step));
  }
  std::vector<float> nearest(list.size());
  std::vector<int> order(list.size());
  EXPECT_NEAR(MatchRadiusSquared(list.data(), 20, nearest.data(), order.data()), 2.9 * 2.9, 1e-4);
  EXPECT_FLOAT_EQ(nearest[0], 9.0F);
  EXPECT_FLOAT_EQ(nearest[1], 9.0F);
}

TEST_F(CatalogueMatchingTest, RadiusWithoutProjectedStars) {
  OcRms = 12.0F;
  FieldSizeDeg = 48;
  EXPECT_FLOAT_EQ(MatchRadiusSquared(nullptr, 0, nullptr, nullptr), 2.0F);
  // A single star has no neighbour: its distance stays 999999.
  RefStar alone = ProjectedAt(50.0F, 50.0F);
  float nearest = 0.0F;
  int order = 0;
  EXPECT_FLOAT_EQ(MatchRadiusSquared(&alone, 1, &nearest, &order), 36.0F);
  EXPECT_FLOAT_EQ(nearest, 999999.0F);
}

TEST_F(CatalogueMatchingTest, NearestNeighboursAreThoseOfAllPairs) {
  // 500 stars at pseudo-random places, some on the same column, some on
  // the same spot: each one's nearest squared distance against a plain
  // comparison of all pairs.
  std::vector<RefStar> list;
  std::uint32_t random = 2024;
  auto next = [&random](int range) {
    random = random * 1664525U + 1013904223U;
    return static_cast<float>((random >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 500; ++i) {
    const float x = i % 50 == 0 ? 100.0F : next(3840) / 10.0F;
    list.push_back(ProjectedAt(x, next(2880) / 10.0F));
  }
  list[7] = list[3];
  std::vector<float> nearest(list.size());
  std::vector<int> order(list.size());
  MatchRadiusSquared(list.data(), 500, nearest.data(), order.data());
  for (std::size_t i = 0; i < list.size(); ++i) {
    float expected = 999999.0F;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (j == i) continue;
      const float dx = list[i].X - list[j].X;
      const float dy = list[i].Y - list[j].Y;
      expected = std::min(expected, dx * dx + dy * dy);
    }
    EXPECT_EQ(nearest[i], expected) << i;
  }
  EXPECT_EQ(nearest[7], 0.0F);
}

// --- pairing ---

TEST_F(CatalogueMatchingTest, BrighterStarTakesTheSharedDetection) {
  // Star 1 is 1 pixel from both detections; detection 0 comes first in the
  // table but star 0, brighter, has taken it.
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F), ProjectedAt(102.0F, 100.0F)};
  std::vector<DetectedStar> stars = {DetectedAt(101.0F, 100.0F), DetectedAt(103.0F, 100.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F), 2);
  EXPECT_EQ(pairStar[0], 0);
  EXPECT_EQ(pairDetection[0], 0);
  EXPECT_EQ(pairStar[1], 1);
  EXPECT_EQ(pairDetection[1], 1);
  // Both sides are marked by a negated X.
  EXPECT_FLOAT_EQ(list[0].X, -100.0F);
  EXPECT_FLOAT_EQ(list[1].X, -102.0F);
  EXPECT_FLOAT_EQ(stars[0].X, -101.0F);
  EXPECT_FLOAT_EQ(stars[1].X, -103.0F);
}

TEST_F(CatalogueMatchingTest, EqualDistancesGoToTheFirstDetection) {
  std::vector<RefStar> list = {ProjectedAt(50.0F, 50.0F)};
  std::vector<DetectedStar> stars = {DetectedAt(51.0F, 50.0F), DetectedAt(49.0F, 50.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F), 1);
  EXPECT_EQ(pairDetection[0], 0);
}

TEST_F(CatalogueMatchingTest, NearPairCountsInTheSumsButIsNotMatched) {
  // r^2 = 2: a detection 3 pixels away (d^2 = 9 < 20) is near, not matched;
  // one 5 pixels away (25) is neither.
  std::vector<RefStar> list = {ProjectedAt(150.0F, 100.0F), ProjectedAt(250.0F, 100.0F)};
  double ra = 0.0, de = 0.0;
  SkyOf(150.0, 100.0, &ra, &de);
  list[0].Ra = static_cast<float>(ra);
  list[0].De = static_cast<float>(de);
  std::vector<DetectedStar> stars = {DetectedAt(153.0F, 100.0F), DetectedAt(255.0F, 100.0F)};
  EXPECT_EQ(Match(list, stars, 2.0F), 0);
  EXPECT_EQ(sums.Count, 1);
  EXPECT_DOUBLE_EQ(sums.Dx, 3.0);
  EXPECT_DOUBLE_EQ(sums.Dy, 0.0);
  EXPECT_NEAR(sums.Distance, 3.0, 1e-6);
  EXPECT_NEAR(sums.OffsetDistance, 3.0, 1e-6);
  // Three pixels to the right: 4.5' of RA towards the west, on the equator.
  double raDetection = 0.0, deDetection = 0.0;
  SkyOf(153.0, 100.0, &raDetection, &deDetection);
  EXPECT_NEAR(sums.DRa, (raDetection - list[0].Ra) * 15.0 * 60.0, 0.01);
  EXPECT_NEAR(sums.DRa, -4.5, 0.01);
  EXPECT_NEAR(sums.DDe, (deDetection - list[0].De) * 60.0, 0.01);
  EXPECT_GT(stars[0].X, 0.0F);
  EXPECT_GT(list[0].X, 0.0F);
}

TEST_F(CatalogueMatchingTest, RaDifferenceIsTakenAcrossZeroHours) {
  // The camera looks at RA 0h: the star's catalogue RA 23.9999 h and the
  // detection's 0.0033 h differ by 0.0034 h, not by almost 24 h.
  std::vector<RefStar> list = {ProjectedAt(190.5F, 144.0F)};
  list[0].Ra = 23.9999F;
  std::vector<DetectedStar> stars = {DetectedAt(190.0F, 144.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F), 1);
  double raDetection = 0.0, deDetection = 0.0;
  SkyOf(190.0, 144.0, &raDetection, &deDetection);
  EXPECT_NEAR(sums.DRa, (raDetection - (23.9999 - 24.0)) * 15.0 * 60.0, 0.01);
  EXPECT_NEAR(sums.DRa, 3.09, 0.01);
}

TEST_F(CatalogueMatchingTest, PixelOffsetsMoveTheProjectedStars) {
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F)};
  std::vector<DetectedStar> stars = {DetectedAt(103.0F, 104.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F, 3.0F, 4.0F), 1);
  EXPECT_NEAR(sums.Distance, 5.0, 1e-6);
  EXPECT_NEAR(sums.OffsetDistance, 0.0, 1e-6);
}

TEST_F(CatalogueMatchingTest, SkyOffsetsUseTheLocalScaleInMode2) {
  // 60' of RA and 30' of Dec through DxDRa = 2, DyDRa = 1, DxDDe = -1,
  // DyDDe = 4 pixels per degree: (2 - 0.5, 1 + 2) = (1.5, 3).  The pixel
  // offsets are not used.
  LocalScaleMode = 2;
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F)};
  list[0].DxDRa = 2.0F;
  list[0].DyDRa = 1.0F;
  list[0].DxDDe = -1.0F;
  list[0].DyDDe = 4.0F;
  std::vector<DetectedStar> stars = {DetectedAt(101.5F, 103.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F, 50.0F, 50.0F, 60.0F, 30.0F), 1);
  EXPECT_NEAR(sums.OffsetDistance, 0.0, 1e-6);
}

TEST_F(CatalogueMatchingTest, NothingToPairWithoutDetectionsEvenWithAWideRadius) {
  // With r^2 = 3600 the near circle (36000) is wider than the search's
  // start value: the empty search must not make a pair.
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F)};
  std::vector<DetectedStar> none;
  EXPECT_EQ(Match(list, none, 3600.0F), 0);
  EXPECT_EQ(sums.Count, 0);
}

TEST_F(CatalogueMatchingTest, ImageIsClearedAndGetsThePairsMarkers) {
  std::vector<RefStar> list = {ProjectedAt(100.0F, 100.0F, 4.5F)};
  std::vector<DetectedStar> stars = {DetectedAt(100.4F, 100.0F)};
  ASSERT_EQ(Match(list, stars, 2.0F), 1);
  // Diamond of radius floor(6 - 4.5) + 2 = 3: ring 2 around (100, 100).
  EXPECT_EQ(image[static_cast<std::size_t>(100 * ImageWidth + 102)], 255);
  EXPECT_EQ(image[static_cast<std::size_t>(98 * ImageWidth + 100)], 255);
  // Away from the markers everything is 0 (it was 7).
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(std::count(image.begin(), image.end(), 7), 0);
}

}  // namespace
