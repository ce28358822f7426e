// The radiant arc that every meteor added to the sky charts leaves on the
// nine fixed charts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "calibration/charts/sky_charts.h"
#include "calibration/drawing.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/sky_charts_fixture.h"
#include "support/textbook_astronomy.h"

namespace {

using namespace sky_charts_test;

// Ratio of sidereal to solar time (Meeus, Astronomical Algorithms, ch. 12).
constexpr double kSiderealPerSolar = 1.00273790935;

class RadiantArcTest : public SkyChartsTest {
 protected:
  // Charts without stars (the catalogue's only star is fainter than the
  // camera limit), then the observer of the later calls.
  void BuildEmptyCharts(float latitude, float sidereal0h, TimeOfDay time) {
    WriteCatalog({{9.0F, 1.0F, 1.0F}});
    ASSERT_EQ(Call(), 0);
    plate->Latitude = latitude;
    plate->SiderealTime0h = sidereal0h;
    ObservationTime = time;
  }
};

// Hand case.  Latitude 0, local sidereal time 0: the first point (0 h, 0 deg)
// is at the zenith, h0 = 90 deg; the path runs 0.4 h = 6 deg along the
// equator, so L = 6 deg.  omega = 10 deg/s = 0.174533 rad/s:
// X1 = 0.174533 * 119.4 / 70 = 0.297703, theta1 = asin X1 - L = 17.3197 - 6
// = 11.3197 deg; X2 = 0.174533 * 88.4 * 0.05 = 0.771436, theta2 = 50.4830 - 6
// = 44.4830 deg.  The arc lies on the equator at RA -11.3197 to -44.4830 deg,
// west of the zenith and above the horizon.  On chart 3 (R = 225.882) row
// 287 - 144 = 143: x = floor(192 + R sin 11.3197 deg) = floor(236.34) = 236 to
// floor(192 + R sin 44.4830 deg) = floor(350.27) = 350, each segment's line
// stopping before its end, so 236 ... 349; the arrow runs from the first
// point (192, 143) to floor(192 - R sin 6 deg) = 168.
TEST_F(RadiantArcTest, HandCaseOnTheEquatorWithTheFirstPointAtTheZenith) {
  BuildEmptyCharts(0.0F, 0.0F, {0, 0, 0.0F});
  const MeteorTrack track = Track(0.0F, 0.0F, 0.4F, 0.0F, 10.0F);
  ASSERT_EQ(Call(&track), 0);

  Image expected(kWidth * kHeight, 0);
  DrawLineArrow(expected.data(), 192, 143, 168, 143, 255, 1, 0);
  for (int x = 236; x <= 349; ++x) expected[static_cast<std::size_t>(143 * kWidth + x)] = 32;
  EXPECT_TRUE(SameImage(expected, charts[3], kWidth));
  for (const int c : {0, 1, 4, 5, 6, 8}) EXPECT_EQ(Lit(charts[c]), 0) << "chart " << c;
  // The western end of the arc, 44 deg from the equator's 18 h point, shows
  // on the two charts at 18 h.
  EXPECT_GT(Lit(charts[2]), 0);
  EXPECT_GT(Lit(charts[7]), 0);
}

// Latitude 5, sidereal time 5.5 h: a meteor moving west near the camera's
// centre (5.5 h, 5 deg) leaves its arc east of it, inside the camera's field
// (L = 4.48 deg, h0 about 86 deg: theta1 = L, theta2 = asin(0.0873 * 4.42) -
// L = 18.2 deg, so RA 5.6 h to 6.5 h), on the fixed charts only.
TEST_F(RadiantArcTest, TheCameraViewAndItsCopyNeverGetTheArc) {
  BuildEmptyCharts(5.0F, 5.5F, {0, 0, 0.0F});
  const MeteorTrack track = Track(5.3F, 5.0F, 5.0F, 5.0F, 5.0F);
  ASSERT_EQ(Call(&track), 0);
  WcsSinChart camera(CameraRaDeg(), CameraDeDeg(), ViewScale(ViewSize(48)), kWidth, kHeight);
  const ChartPixel p0 = camera.Project(5.3 * 15.0, 5.0, 1 << 20);
  const ChartPixel pN = camera.Project(5.0 * 15.0, 5.0, 1 << 20);
  ASSERT_TRUE(p0.shown && pN.shown && !p0.nearTie && !pN.nearTie);
  Image expected(kWidth * kHeight, 0);
  DrawLineArrow(expected.data(), p0.x, p0.y, pN.x, pN.y, 255, 1, 0);
  EXPECT_TRUE(SameImage(expected, view, kWidth));
  EXPECT_EQ(copy, view);
  int arcPixels = 0;
  for (const std::uint8_t v : charts[4]) arcPixels += v == 32 ? 1 : 0;
  EXPECT_GT(arcPixels, 20);
}

TEST_F(RadiantArcTest, EightArcsThroughAPixelSaturateIt) {
  BuildEmptyCharts(0.0F, 0.0F, {0, 0, 0.0F});
  const MeteorTrack track = Track(0.0F, 0.0F, 0.4F, 0.0F, 10.0F);
  const std::uint8_t* arcPixel = &charts[3][143 * kWidth + 300];
  for (int meteor = 1; meteor <= 9; ++meteor) {
    ASSERT_EQ(Call(&track), 0);
    EXPECT_EQ(*arcPixel, meteor < 8 ? 32 * meteor : 255) << meteor << " meteors";
  }
}

struct ArcCase {
  std::string name;
  float latitude;    // degrees
  float sidereal0h;  // local sidereal time at 0h UT, hours
  TimeOfDay time;
  float ra0, de0, raN, deN;  // mean path ends, hours and degrees
  float velocity;            // degrees per second
  bool crossesHorizon;       // part of the arc lies below the horizon
  // The 18 arc points, RA and Dec in degrees: ERFA (pyerfa 2.0.0.1) and
  // astropy 5.2.1 with Debian's /usr/bin/python3, as
  // scripts/radiant-arc-reference.py prints them:
  //   a0, d0, aN, dN = the ends in radians (from their float32 values)
  //   lst = sidereal0h + ut * 1.0027379096816837; ha = lst * pi / 12 - a0
  //   h0 = erfa.hd2ae(ha, d0, latitude)[1]; L = erfa.seps(a0, d0, aN, dN)
  //   X1 = omega * 119.4 / 70 / sin h0, X2 = omega * 88.4 * 0.05 / sin h0
  //   theta = asin X - L (pi/2 - L for X >= 1), held to [L, pi]
  //   pa = erfa.pap(erfa.s2c(a0, d0), erfa.s2c(aN, dN))
  //   point j = SkyCoord(a0, d0).directional_offset_by(pa + pi,
  //             theta1 + j (theta2 - theta1) / 17)
  std::array<std::array<double, 2>, 18> arc;
  friend std::ostream& operator<<(std::ostream& out, const ArcCase& c) { return out << c.name; }
};

class RadiantArcCaseTest : public RadiantArcTest, public testing::WithParamInterface<ArcCase> {};

// Each fixed chart gains the arrow where it shows both ends and the arc's
// segments (value 32, added) where it shows both ends of a segment and both
// are above the horizon: all projected by wcslib and drawn by the test.
TEST_P(RadiantArcCaseTest, EqualsTheSegmentsOfIndependentArcPoints) {
  const ArcCase& k = GetParam();
  BuildEmptyCharts(k.latitude, k.sidereal0h, k.time);
  MeteorTrack track = Track(k.ra0, k.de0, k.raN, k.deN, k.velocity);
  ASSERT_EQ(Call(&track), 0);

  const double ut = k.time.Hour + k.time.Minute / 60.0 + k.time.Second / 3600.0;
  const double lstDeg = (k.sidereal0h + ut * kSiderealPerSolar) * 15.0;
  bool above[18];
  int belowHorizon = 0;
  for (std::size_t j = 0; j < 18; ++j) {
    const double altitude =
        textbook::ToHorizontal(lstDeg, k.arc[j][0] / 15.0, k.arc[j][1], k.latitude).altitude;
    EXPECT_GT(std::fabs(altitude), 1e-6) << "point " << j << " on the horizon";
    above[j] = altitude > 0.0;
    belowHorizon += above[j] ? 0 : 1;
  }
  EXPECT_EQ(belowHorizon > 0, k.crossesHorizon);

  constexpr int kAnywhere = 1 << 20;  // a line's end off the frame still steers it
  int chartsWithArc = 0;
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    SCOPED_TRACE("chart " + std::to_string(c));
    WcsSinChart chart(kFixedChartCentres[c].ra, kFixedChartCentres[c].de, FixedChartRadius(kWidth), kWidth,
                      kHeight);
    Image expected(kWidth * kHeight, 0);
    const ChartPixel p0 = chart.Project(k.ra0 * 15.0, k.de0, kAnywhere);
    const ChartPixel pN = chart.Project(k.raN * 15.0, k.deN, kAnywhere);
    if (p0.shown && pN.shown) {
      EXPECT_FALSE(p0.nearTie || pN.nearTie);
      DrawLineArrow(expected.data(), p0.x, p0.y, pN.x, pN.y, 255, 1, 0);
    }
    const Image arrowOnly = expected;
    for (std::size_t j = 0; j < 17; ++j) {
      const ChartPixel a = chart.Project(k.arc[j][0], k.arc[j][1], kAnywhere);
      const ChartPixel b = chart.Project(k.arc[j + 1][0], k.arc[j + 1][1], kAnywhere);
      if (!a.shown || !b.shown || !above[j] || !above[j + 1]) continue;
      EXPECT_FALSE(a.nearTie || b.nearTie) << "segment " << j;
      DrawLineArrow(expected.data(), a.x, a.y, b.x, b.y, 32, 0, 1);
    }
    chartsWithArc += expected != arrowOnly ? 1 : 0;
    EXPECT_TRUE(SameImage(expected, charts[c], kWidth));
  }
  EXPECT_GE(chartsWithArc, 2);
}

INSTANTIATE_TEST_SUITE_P(IndependentArcs, RadiantArcCaseTest,
                         testing::Values(
                             // h0 = 66.2101 deg, L = 7.7668 deg, X1 = 0.48802, X2 = 1.26461:
                             // theta1 = 21.4438 deg, theta2 = pi/2 - L = 82.2332 deg.
                             ArcCase{"HighFastMeteorWithItsArcPastTheHorizon",
                                     20.0F,
                                     3.0F,
                                     {1, 0, 0.0F},
                                     3.0F,
                                     40.0F,
                                     3.5F,
                                     35.0F,
                                     15.0F,
                                     true,
                                     {{{18.065973119437, 50.315425713777},
                                       {12.631169435593, 51.316857304274},
                                       {6.986426262188, 52.056512889828},
                                       {1.188027910333, 52.518532844901},
                                       {355.305244879435, 52.692380869540},
                                       {349.415001984682, 52.573959425802},
                                       {343.594918861422, 52.166067738230},
                                       {337.916197137939, 51.478087435537},
                                       {332.437888693047, 50.524975204590},
                                       {327.203554368546, 49.325801982550},
                                       {322.240512635164, 47.902142653387},
                                       {317.561185211184, 46.276583041091},
                                       {313.165710868798, 44.471512968669},
                                       {309.045015751781, 42.508267589037},
                                       {305.183749298785, 40.406599130128},
                                       {301.562760437490, 38.184418033817},
                                       {298.161003213917, 35.857729908008},
                                       {294.956895225196, 33.440700756374}}}},
                             // Southern observer before midnight: h0 = 56.1300 deg, L = 10.6344
                             // deg, X1 = 0.21513 gives asin X1 - L = 1.79 deg, raised to theta1 =
                             // L; X2 = 0.55746, theta2 = 23.2459 deg.
                             ArcCase{"SouthernMeteorWithTheNearEndRaisedToThePathLength",
                                     -30.0F,
                                     12.0F,
                                     {23, 30, 0.0F},
                                     14.0F,
                                     -50.0F,
                                     13.2F,
                                     -58.0F,
                                     6.0F,
                                     false,
                                     {{{218.410641548710, -41.126713904034},
                                       {218.907575412865, -40.487286970766},
                                       {219.395114271868, -39.845771950228},
                                       {219.873612334090, -39.202253965157},
                                       {220.343409887860, -38.556814275683},
                                       {220.804833910839, -37.909530490812},
                                       {221.258198658478, -37.260476767734},
                                       {221.703806231342, -36.609723999642},
                                       {222.141947121222, -35.957339992739},
                                       {222.572900736158, -35.303389633087},
                                       {222.996935904624, -34.647935043880},
                                       {223.414311359240, -33.991035733738},
                                       {223.825276200454, -33.332748736559},
                                       {224.230070340708, -32.673128743428},
                                       {224.628924929665, -32.012228227089},
                                       {225.022062761102, -31.350097559417},
                                       {225.409698662090, -30.686785122331},
                                       {225.792039865128, -30.022337412543}}}}),
                         CaseName());

struct NoArcCase {
  std::string name;
  int points;
  float raN, deN;  // last point; the first is (0 h, 0 deg)
  float velocity;
  float latitude;
  bool arrow;  // the path's arrow (192, 143) to (168, 143) on chart 3
  friend std::ostream& operator<<(std::ostream& out, const NoArcCase& c) { return out << c.name; }
};

class NoArcTest : public RadiantArcTest, public testing::WithParamInterface<NoArcCase> {};

// Tracks with no great circle, no velocity, a first point on the horizon or
// values that are not numbers add no arc (and nothing that is not a number
// becomes a pixel); a path of two distinct ends keeps its arrow.
TEST_P(NoArcTest, LeavesTheChartsWithTheArrowAtMost) {
  const NoArcCase& k = GetParam();
  BuildEmptyCharts(k.latitude, 0.0F, {0, 0, 0.0F});
  const MeteorTrack track = Track(0.0F, 0.0F, k.raN, k.deN, k.velocity, k.points);
  ASSERT_EQ(Call(&track), 0);
  Image expected(kWidth * kHeight, 0);
  if (k.arrow) DrawLineArrow(expected.data(), 192, 143, 168, 143, 255, 1, 0);
  EXPECT_TRUE(SameImage(expected, charts[3], kWidth));
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    if (c != 3) {
      EXPECT_EQ(Lit(charts[c]), 0) << "chart " << c;
    }
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Degenerate, NoArcTest,
                         testing::Values(
                             // Without the mend these two took the celestial equator as their
                             // circle and drew an arc along it.
                             NoArcCase{"SinglePoint", 1, 0.0F, 0.0F, 10.0F, 0.0F, false},
                             NoArcCase{"FirstAndLastPointsCoincide", 5, 0.0F, 0.0F, 10.0F, 0.0F, false},
                             // omega = 0: both distances are L, all 18 points coincide.
                             NoArcCase{"NoVelocity", 5, 0.4F, 0.0F, 0.0F, 0.0F, true},
                             // X1, X2 infinite: both distances pi/2 - L, all 18 points coincide.
                             NoArcCase{"InfiniteVelocity", 5, 0.4F, 0.0F, kInfinity, 0.0F, true},
                             NoArcCase{"VelocityNotANumber", 5, 0.4F, 0.0F, kNaN, 0.0F, true},
                             NoArcCase{"LatitudeNotANumber", 5, 0.4F, 0.0F, 10.0F, kNaN, true},
                             NoArcCase{"LastPointNotANumber", 5, kNaN, 0.0F, 10.0F, 0.0F, false}),
                         CaseName());

// Latitude 0, sidereal time 1 h: (7 h, 10 deg) is on the eastern horizon
// within rounding (sin h0 = cos 10 deg cos 90 deg, about 6e-17), so X1 and X2 are far
// beyond 1, both distances are alike and the arc shrinks to a point.
TEST_F(RadiantArcTest, AFirstPointOnTheHorizonLeavesNoArc) {
  BuildEmptyCharts(0.0F, 1.0F, {0, 0, 0.0F});
  const MeteorTrack track = Track(7.0F, 10.0F, 7.4F, 12.0F, 10.0F);
  Image before[NumOfFixedCharts];
  for (int c = 0; c < NumOfFixedCharts; ++c) before[c] = charts[c];
  ASSERT_EQ(Call(&track), 0);
  for (int c = 0; c < NumOfFixedCharts; ++c) {
    Image expected = before[c];
    WcsSinChart chart(kFixedChartCentres[c].ra, kFixedChartCentres[c].de, FixedChartRadius(kWidth), kWidth,
                      kHeight);
    const ChartPixel p0 = chart.Project(105.0, 10.0, 1 << 20);
    const ChartPixel pN = chart.Project(111.0, 12.0, 1 << 20);
    EXPECT_FALSE(p0.nearTie || pN.nearTie) << "chart " << c;
    if (p0.shown && pN.shown) DrawLineArrow(expected.data(), p0.x, p0.y, pN.x, pN.y, 255, 1, 0);
    EXPECT_TRUE(SameImage(expected, charts[c], kWidth)) << "chart " << c;
  }
}

}  // namespace
