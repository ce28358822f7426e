#include "calibration/charts/sky_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/charts/star_catalog.h"
#include "calibration/drawing.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/catalog_file.h"
#include "support/sky_charts_fixture.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/textbook_astronomy.h"

namespace {

using namespace sky_charts_test;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------------------
// The first call on the bright-star catalogue.

TEST_F(SkyChartsTest, FixedChartsEqualWcslibOrthographicCharts) {
  UseBrightStars();
  ASSERT_EQ(Call(), 0);
  // Guided, FieldSizeDeg 48: the camera limit is 5.0 (see the camera cases).
  const std::vector<TestStar> read = StarsToLimit(ReadTestCatalog(brightStars), 5.0F);
  ASSERT_GT(read.size(), 1000U);
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    SCOPED_TRACE("chart " + std::to_string(c));
    EXPECT_TRUE(SameImage(ExpectedFixedChart(c, read), charts[c], kWidth));
  }
}

// Where the reference puts known points; by hand with R = 192 / 0.85 =
// 225.882 and x = 192 + R cos d sin(ac - a), y = 287 - floor(144 + R (sin d
// cos dc - cos d sin dc cos(a - ac))).  Sirius (catalogue: 6.7525 h,
// -16.7161 deg): on chart 4 x = 192 + 225.882 * 0.95774 * sin 18.7125 deg =
// 261.42, y = 287 - floor(144 - 64.97) = 208; on chart 6 x = 192 + 225.882 *
// 0.95774 * sin(-11.2875 deg) = 149.65, y = 287 - floor(144 + 225.882 *
// (-0.28764 * 0.70711 + 0.95774 * 0.70711 * 0.98066)) = 287 - floor(248.06) =
// 39; on chart 8 x = 192 + 225.882 * 0.95774 * sin(-101.2875 deg) = -20.15,
// y = 287 - floor(144 + 225.882 * 0.95774 * cos 101.2875 deg) = 186.
TEST_F(SkyChartsTest, ReferenceChartsPutKnownPointsWhereHandComputationDoes) {
  const TestStar sirius = ReadTestCatalog(brightStars).front();
  ASSERT_NEAR(sirius.raHours, 6.7525, 1e-3);
  struct Known {
    int chart;
    double raDeg, deDeg;
    int x, y;
  };
  for (const Known& k :
       {Known{0, 0.0, 90.0, 192, 143}, Known{4, sirius.raHours * 15.0, sirius.deDeg, 261, 208},
        Known{6, sirius.raHours * 15.0, sirius.deDeg, 149, 39},
        Known{8, sirius.raHours * 15.0, sirius.deDeg, -21, 186}}) {
    WcsSinChart chart(kFixedChartCentres[k.chart].ra, kFixedChartCentres[k.chart].de,
                      FixedChartRadius(kWidth), kWidth, kHeight);
    const ChartPixel p = chart.Project(k.raDeg, k.deDeg);
    EXPECT_TRUE(p.shown);
    EXPECT_EQ(p.x, k.x) << "chart " << k.chart;
    EXPECT_EQ(p.y, k.y) << "chart " << k.chart;
  }
  // Sirius, the catalogue's first star, is drawn there (on chart 8 its
  // diamond, reaching floor(5.5 + 1.46) - 1 = 5 pixels, lies wholly left of
  // the frame).
  UseBrightStars();
  ASSERT_EQ(Call(), 0);
  EXPECT_EQ(charts[4][208 * kWidth + 261], 255);
  EXPECT_EQ(charts[6][39 * kWidth + 149], 255);
}

struct CameraCase {
  std::string name;
  int mode;           // OperationMode
  int fieldSize;      // FieldSizeDeg
  float duration;     // ObservationDuration, hours
  double viewSize;    // D, by hand (before the cap at 144)
  float limit;        // from the limit table
  double scale;       // S = 192 / min(D, 144) * 180, by hand
  double extraRaDeg;  // centre right of the record's CenterRa, by hand
  friend std::ostream& operator<<(std::ostream& out, const CameraCase& c) { return out << c.name; }
};

// Hand values (sin 24 deg = 0.406737, 180 div 48 = 3, 48 * 384 / 288 = 64):
// guided 48: D = 0.406737 * 3 * 64 = 78.0934, S = 192 / 78.0934 * 180 = 442.547;
// unguided 48 two hours long: D = 0.406737 * 3 * (64 + 30 cos 5 deg) = 114.560,
// S = 301.675, centred one hour (15 deg) further for the middle of the two hours;
// guided 180: D = 1 * 1 * 240 capped at 144, S = 240;
// guided 5: D = sin 2.5 deg * 36 * 6.66667 = 10.4687, S = 3301.28.
// The unguided cameras are observed an hour after the reference instant:
// 15.04107 degrees of sidereal time (textbook sidereal time, below).
class CameraViewTest : public SkyChartsTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(CameraViewTest, EqualsAWcslibChartAboutTheFieldsCentre) {
  const CameraCase& k = GetParam();
  OperationMode = k.mode;
  FieldSizeDeg = k.fieldSize;
  ObservationDuration = k.duration;
  ReferenceDate = {2021, 12, 14};
  ReferenceTime = {22, 0, 0};
  ObservationDate = {14, 12, 2021};
  ObservationTime = {23, 0, 0.0F};
  UseBrightStars();
  ASSERT_EQ(Call(), 0);

  // D and S to full precision for the byte comparison, checked against the hand values.
  const double d = ViewSize(k.fieldSize, k.mode, k.duration);
  ASSERT_NEAR(d, k.viewSize, 1e-3);
  const double scale = ViewScale(d);
  ASSERT_NEAR(scale, k.scale, 1e-2);
  double raDeg = CameraRaDeg() + k.extraRaDeg;
  if (k.mode == 0) {
    const double sidereal = textbook::GreenwichSiderealDeg(textbook::JulianDay(2021, 12, 14 + 23.0 / 24.0)) -
                            textbook::GreenwichSiderealDeg(textbook::JulianDay(2021, 12, 14 + 22.0 / 24.0));
    ASSERT_NEAR(sidereal, 15.0411, 1e-4);  // 1.00274 h
    raDeg += sidereal;
  }
  const Image expected = ExpectedCameraView(raDeg, CameraDeDeg(), scale, k.limit,
                                            StarsToLimit(ReadTestCatalog(brightStars), k.limit));
  EXPECT_GT(Lit(expected), 100);
  EXPECT_TRUE(SameImage(expected, view, kWidth));
  EXPECT_EQ(copy, view);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraViewTest,
    testing::Values(CameraCase{"Guided48", 1, 48, 0.0F, 78.0934, 5.0F, 442.547, 0.0},
                    CameraCase{"UnguidedAnHourAfterTheReference", 0, 48, 0.0F, 78.0934, 5.0F, 442.547, 0.0},
                    CameraCase{"UnguidedTwoHoursLongCentredAtItsMiddle", 0, 48, 2.0F, 114.560, 4.7F, 301.675,
                               15.0},
                    CameraCase{"Guided180CappedAt144", 1, 180, 0.0F, 240.0, 4.7F, 240.0, 0.0},
                    CameraCase{"Guided5ToMagnitude8", 1, 5, 0.0F, 10.4687, 8.0F, 3301.28, 0.0}),
    CaseName());

struct LimitCase {
  std::string name;
  double viewSize;
  float limit;
  friend std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }
};

class CameraLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(CameraLimitTest, FollowsTheTableUpperBoundsIncluded) {
  EXPECT_EQ(CameraMagnitudeLimit(GetParam().viewSize), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CameraLimitTest,
    testing::Values(LimitCase{"Cap144", 144.0, 4.7F}, LimitCase{"JustAbove100", 100.001, 4.7F},
                    LimitCase{"Exactly100", 100.0, 5.0F}, LimitCase{"Exactly65", 65.0, 5.5F},
                    LimitCase{"Exactly50", 50.0, 6.0F}, LimitCase{"Exactly40", 40.0, 6.5F},
                    LimitCase{"Exactly30", 30.0, 7.0F}, LimitCase{"Exactly25", 25.0, 7.5F},
                    LimitCase{"TwentyAndAHalf", 20.5, 7.5F}, LimitCase{"Exactly20", 20.0, 8.0F},
                    LimitCase{"Tiny", 0.01, 8.0F}),
    CaseName());

// ---------------------------------------------------------------------------
// Small catalogues.

TEST_F(SkyChartsTest, RadiantMarkersStandAtWcslibPositionsOnEveryChartThatShowsThem) {
  WriteCatalog({{9.0F, 1.0F, 1.0F}});  // fainter than the camera limit: no star drawn
  // One radiant in Perseus, one in the camera's field (RA 5.5 h, Dec 5 deg).
  const std::vector<ShowerEntry> showers = {Shower(48.1, 58.3), Shower(84.0, 8.2)};
  ASSERT_EQ(Call(nullptr, showers), 0);
  int marked = 0;
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    SCOPED_TRACE("chart " + std::to_string(c));
    const Image expected = ExpectedFixedChart(c, {}, showers);
    EXPECT_TRUE(SameImage(expected, charts[c], kWidth));
    marked += Lit(expected);
  }
  EXPECT_EQ(marked % 21, 0);  // whole markers
  EXPECT_GE(marked, 2 * 21);
  const Image expected =
      ExpectedCameraView(CameraRaDeg(), CameraDeDeg(), ViewScale(ViewSize(48)), 5.0F, {}, showers);
  EXPECT_EQ(Lit(expected), 21);
  EXPECT_TRUE(SameImage(expected, view, kWidth));
  EXPECT_EQ(copy, view);
}

TEST_F(SkyChartsTest, AStarOf4Point7AtThePoleIsOnePixelAtChartZerosCentreAndOffTheLowerCharts) {
  WriteCatalog({{4.7F, 0.0F, 90.0F}});
  ASSERT_EQ(Call(), 0);
  EXPECT_EQ(Lit(charts[0]), 1);
  EXPECT_EQ(charts[0][143 * kWidth + 192], 255);
  // Charts 3 to 8 lie 90 degrees or more away; charts 1 and 2 show the pole
  // above the frame, at y = 287 - floor(144 + 225.882 sin 45 deg) = -16.
  for (int c = 1; c < NumOfFixedCharts; ++c) EXPECT_EQ(Lit(charts[c]), 0) << "chart " << c;
}

TEST_F(SkyChartsTest, AStarOf4Point8IsOnNoFixedChartButOnTheCameraView) {
  WriteCatalog({{4.8F, 5.505F, 5.05F}});  // near the camera's centre; its limit is 5.0
  ASSERT_EQ(Call(), 0);
  for (int c = 0; c < NumOfFixedCharts; ++c) EXPECT_EQ(Lit(charts[c]), 0) << "chart " << c;
  // floor(5.0 - 4.8 + 1) = 1: one pixel.  0.075 deg east and 0.05 deg north of
  // the centre: x = 192 - 442.547 cos 5.05 deg sin 0.075 deg = 191.42, y = 287 -
  // floor(144 + 442.547 sin 0.05 deg) = 287 - floor(144.39): (191, 143).
  EXPECT_EQ(Lit(view), 1);
  EXPECT_EQ(view[143 * kWidth + 191], 255);
}

TEST_F(SkyChartsTest, ReadingStopsAtTheFirstStarFainterThanTheCameraLimit) {
  // (0 h, 0 deg) is chart 3's centre; the 2.0 star after the 6.0 one is never read.
  WriteCatalog({{3.0F, 0.0F, 0.0F}, {6.0F, 1.0F, 10.0F}, {2.0F, 23.0F, -10.0F}});
  ASSERT_EQ(Call(), 0);
  Image expected(kWidth * kHeight, 0);
  FillDiamond(expected, kWidth, kHeight, 192, 143, 2);  // floor(5.5 - 3.0) = 2: a plus
  EXPECT_TRUE(SameImage(expected, charts[3], kWidth));
}

TEST_F(SkyChartsTest, WithoutACameraViewTheCopyIsUntouched) {
  WriteCatalog({{1.0F, 5.5F, 5.0F}});
  ASSERT_EQ(Call(nullptr, {Shower(82.5, 5.0)}, false), 0);
  EXPECT_EQ(copy, Image(kWidth * kHeight, kJunk));
  EXPECT_GT(Lit(charts[4]), 0);
}

// A ring wider than the frame's width plus height could only cover the frame
// that the capped one already covers, so the charts are full and the call
// ends at once, where the radius of the magnitude would overflow an int.
TEST_F(SkyChartsTest, AHugelyBrightStarFillsTheChartWithACappedDiamond) {
  for (const float magnitude : {-1e30F, -std::numeric_limits<float>::infinity()}) {
    ResetSkyCharts();
    WriteCatalog({{magnitude, 0.0F, 0.0F}, {1.0F, 5.505F, 5.05F}});
    ASSERT_EQ(Call(), 0);
    EXPECT_EQ(charts[3], Image(kWidth * kHeight, 255)) << magnitude;
    EXPECT_EQ(charts[8], Image(kWidth * kHeight, 0)) << magnitude;
    EXPECT_EQ(view[143 * kWidth + 191], 255) << magnitude;  // the second star is read (pixel as above)
  }
}

TEST_F(SkyChartsTest, AMissingCatalogueClearsTheChartsAndTheNextCallBuildsThemIgnoringItsTrack) {
  EXPECT_EQ(Call(), -1);
  for (int c = 0; c < NumOfFixedCharts; ++c)
    EXPECT_EQ(charts[c], Image(kWidth * kHeight, 0)) << "chart " << c;
  EXPECT_EQ(view, Image(kWidth * kHeight, 0));
  EXPECT_EQ(copy, Image(kWidth * kHeight, kJunk));

  WriteCatalog({{3.0F, 0.0F, 0.0F}});
  const MeteorTrack track = Track(23.0F, 10.0F, 1.0F, 20.0F);
  ASSERT_EQ(Call(&track), 0);
  Image expected(kWidth * kHeight, 0);
  FillDiamond(expected, kWidth, kHeight, 192, 143, 2);
  EXPECT_TRUE(SameImage(expected, charts[3], kWidth));
  // Built now: the same track is added.
  ASSERT_EQ(Call(&track), 0);
  EXPECT_FALSE(SameImage(expected, charts[3], kWidth));
}

struct SettingsCase {
  std::string name;
  int width, height, fieldSize, mode;
  float duration;
  friend std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.name; }
};

class RefusedSettingsTest : public SkyChartsTest, public testing::WithParamInterface<SettingsCase> {};

// Before anything is cleared the first call refuses settings under which
// the camera view has no size (180 div 0, D = 0 for a field above 180 or
// NotSet, D below 0 for a long negative duration) or there is no frame.
TEST_P(RefusedSettingsTest, FailWithAnErrorAndLeaveTheNextCallAFirstCall) {
  const SettingsCase& k = GetParam();
  ImageWidth = k.width;
  ImageHeight = k.height;
  FieldSizeDeg = k.fieldSize;
  OperationMode = k.mode;
  ObservationDuration = k.duration;
  WriteCatalog({{3.0F, 0.0F, 0.0F}});
  CaptureStdout();
  const int result = Call();
  const std::string printed = GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed.rfind("\nERROR: ", 0), 0U) << printed;
  EXPECT_NE(printed.find(" in DrawSkyCharts.\n"), std::string::npos) << printed;
  for (int c = 0; c < NumOfFixedCharts; ++c)
    EXPECT_EQ(charts[c], Image(kWidth * kHeight, kJunk)) << "chart " << c;
  EXPECT_EQ(view, Image(kWidth * kHeight, kJunk));

  ImageWidth = kWidth;
  ImageHeight = kHeight;
  FieldSizeDeg = 48;
  ObservationDuration = 0.0F;
  ReferenceDate = {2021, 12, 14};
  ObservationDate = {14, 12, 2021};
  ASSERT_EQ(Call(), 0);
  EXPECT_EQ(Lit(charts[3]), 5);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusedSettingsTest,
                         testing::Values(SettingsCase{"FieldSizeZero", kWidth, kHeight, 0, 1, 0.0F},
                                         SettingsCase{"FieldSizeNotSet", kWidth, kHeight, NotSet, 1, 0.0F},
                                         SettingsCase{"FieldSizeAbove180", kWidth, kHeight, 181, 1, 0.0F},
                                         SettingsCase{"WidthZero", 0, kHeight, 48, 1, 0.0F},
                                         SettingsCase{"HeightNegative", kWidth, -kHeight, 48, 1, 0.0F},
                                         // 64 + 15 * (-5) * cos 5 deg < 0
                                         SettingsCase{"UnguidedViewSizeNegative", kWidth, kHeight, 48, 0,
                                                      -5.0F},
                                         SettingsCase{"UnguidedDurationNotANumber", kWidth, kHeight, 48, 0,
                                                      std::numeric_limits<float>::quiet_NaN()}),
                         CaseName());

struct UnguidedCase {
  std::string name;
  bool withConstants;
  DayMonthYear observationDate;
  friend std::ostream& operator<<(std::ostream& out, const UnguidedCase& c) { return out << c.name; }
};

class RefusedUnguidedTest : public SkyChartsTest, public testing::WithParamInterface<UnguidedCase> {};

// An unguided camera's view is centred where the plate constants carry the
// field from the reference instant to the observation date: without either
// there is no centre, and the first call refuses before anything is cleared.
TEST_P(RefusedUnguidedTest, FailsWithAnErrorAndLeavesTheNextCallAFirstCall) {
  const UnguidedCase& k = GetParam();
  OperationMode = 0;
  ReferenceDate = {2021, 12, 14};
  ReferenceTime = {22, 0, 0};
  ObservationDate = k.observationDate;
  ObservationTime = {23, 0, 0.0F};
  if (!k.withConstants) FreePlateConstants(plate.get());
  WriteCatalog({{3.0F, 0.0F, 0.0F}});
  CaptureStdout();
  const int result = Call();
  const std::string printed = GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed.rfind("\nERROR: ", 0), 0U) << printed;
  EXPECT_NE(printed.find(" in DrawSkyCharts.\n"), std::string::npos) << printed;
  for (int c = 0; c < NumOfFixedCharts; ++c)
    EXPECT_EQ(charts[c], Image(kWidth * kHeight, kJunk)) << "chart " << c;
  EXPECT_EQ(view, Image(kWidth * kHeight, kJunk));

  // A guided camera needs neither.
  OperationMode = 1;
  ASSERT_EQ(Call(), 0);
  EXPECT_EQ(Lit(charts[3]), 5);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusedUnguidedTest,
                         testing::Values(UnguidedCase{"PlateWithoutConstants", false, {14, 12, 2021}},
                                         UnguidedCase{
                                             "ObservationDateNotSet", true, {NotSet, NotSet, NotSet}},
                                         UnguidedCase{"ObservationYearNotSet", true, {14, 12, NotSet}}),
                         CaseName());

// ---------------------------------------------------------------------------
// Later calls: the mean path's arrow.

struct ArrowCase {
  std::string name;
  float ra0, de0, raN, deN;  // hours, degrees
  int oneEndChart;           // a chart that shows one end only, by hand; -1 for none
  friend std::ostream& operator<<(std::ostream& out, const ArrowCase& c) { return out << c.name; }
};

class PathArrowTest : public SkyChartsTest, public testing::WithParamInterface<ArrowCase> {};

// Without angular velocity there is no radiant arc, so each chart that shows
// both ends gains exactly the arrow between the wcslib-projected ends, and
// the others nothing.
TEST_P(PathArrowTest, IsAddedWhereAChartShowsBothEnds) {
  const ArrowCase& k = GetParam();
  UseBrightStars();
  ASSERT_EQ(Call(), 0);
  Image before[NumOfFixedCharts];
  for (int c = 0; c < NumOfFixedCharts; ++c) before[c] = charts[c];
  const Image viewBefore = view;

  const MeteorTrack track = Track(k.ra0, k.de0, k.raN, k.deN);
  ASSERT_EQ(Call(&track), 0);

  // Returns the number of ends that the chart shows.
  const auto expectArrow = [&](WcsSinChart& chart, Image expected, const Image& actual,
                               const std::string& what) {
    constexpr int kAnywhere = 1 << 20;  // an end off the frame still steers the line
    const ChartPixel p0 = chart.Project(k.ra0 * 15.0, k.de0, kAnywhere);
    const ChartPixel pN = chart.Project(k.raN * 15.0, k.deN, kAnywhere);
    EXPECT_FALSE(p0.nearTie || pN.nearTie) << what;
    if (p0.shown && pN.shown) DrawLineArrow(expected.data(), p0.x, p0.y, pN.x, pN.y, 255, 1, 0);
    EXPECT_TRUE(SameImage(expected, actual, kWidth)) << what;
    return (p0.shown ? 1 : 0) + (pN.shown ? 1 : 0);
  };
  int withArrow = 0;
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    WcsSinChart chart(kFixedChartCentres[c].ra, kFixedChartCentres[c].de, FixedChartRadius(kWidth), kWidth,
                      kHeight);
    const int ends = expectArrow(chart, before[c], charts[c], "chart " + std::to_string(c));
    withArrow += ends == 2 ? 1 : 0;
    if (c == k.oneEndChart) {
      EXPECT_EQ(ends, 1);
    }
  }
  EXPECT_GE(withArrow, 1);
  WcsSinChart camera(CameraRaDeg(), CameraDeDeg(), ViewScale(ViewSize(48)), kWidth, kHeight);
  expectArrow(camera, viewBefore, view, "camera view");
  EXPECT_EQ(copy, view);
}

INSTANTIATE_TEST_SUITE_P(Tracks, PathArrowTest,
                         // Both ends within 90 deg of charts 3 and 0; on chart 1 (6 h, +45 deg)
                         // the first end lies 93 deg off (cos = sin 10 sin 45 + cos 10 cos 45 cos
                         // 105 deg = -0.057), the last 66 deg (cos = 0.414).
                         testing::Values(ArrowCase{"AcrossTheEquatorAt0h", 23.0F, 10.0F, 1.0F, 20.0F, 1},
                                         // In the camera's field.
                                         ArrowCase{"InTheCameraView", 5.3F, 2.0F, 5.8F, 8.0F, -1}),
                         CaseName());

TEST_F(SkyChartsTest, ALaterCallWithAPointCountOutsideTheTrackDrawsNothing) {
  UseBrightStars();
  ASSERT_EQ(Call(), 0);
  Image before[NumOfFixedCharts];
  for (int c = 0; c < NumOfFixedCharts; ++c) before[c] = charts[c];
  const Image viewBefore = view;
  for (const int points : {0, -3, MaxMeteorPoints + 1}) {
    MeteorTrack track = Track(23.0F, 10.0F, 1.0F, 20.0F, 10.0F);
    track.NumOfPoints = points;
    EXPECT_EQ(Call(&track), 0);
    for (int c = 0; c < NumOfFixedCharts; ++c)
      EXPECT_EQ(charts[c], before[c]) << points << " points, chart " << c;
    EXPECT_EQ(view, viewBefore);
  }
}

}  // namespace
