#include "calibration/geometry/path_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

void Unit(double ra, double de, double out[3]) {
  out[0] = std::cos(ra) * std::cos(de);
  out[1] = std::sin(ra) * std::cos(de);
  out[2] = std::sin(de);
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Difference of two angles brought into (-pi, pi].
double AngleDifference(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

TEST(PathFrame, PoleOnTheYAxisByHand) {
  // Pole (0, 1, 0): b = -90 deg, c = 90 deg.  By the turns:
  // (1, 0, 0): X' = cos b = 0, Y' = sin b = -1, X'' = 0, Z'' = 0;
  // (0, 0, 1): X' = Y' = 0, X'' = -sin c = -1, Z'' = cos c = 0.
  const double pole[3] = {0.0, 2.0, 0.0};
  PathFrame frame;
  ASSERT_EQ(SetPathFrame(pole, &frame), 1);
  EXPECT_NEAR(frame.B, -kPi / 2, 1e-15);
  EXPECT_NEAR(frame.C, kPi / 2, 1e-15);
  const double x[3] = {1.0, 0.0, 0.0};
  const double z[3] = {0.0, 0.0, 1.0};
  double fx[3], fz[3];
  ToPathFrame(&frame, x, fx);
  ToPathFrame(&frame, z, fz);
  EXPECT_NEAR(fx[0], 0.0, 1e-15);
  EXPECT_NEAR(fx[1], -1.0, 1e-15);
  EXPECT_NEAR(fx[2], 0.0, 1e-15);
  EXPECT_NEAR(fz[0], -1.0, 1e-15);
  EXPECT_NEAR(fz[1], 0.0, 1e-15);
  EXPECT_NEAR(fz[2], 0.0, 1e-15);
  // z x x = (0, 1, 0) is the pole: from the north pole (longitude pi) to
  // (1, 0, 0) (longitude -pi/2) the longitude grows by pi/2.
  double lonZ, latZ, lonX, latX;
  PathFrameAngles(fz, &lonZ, &latZ);
  PathFrameAngles(fx, &lonX, &latX);
  EXPECT_NEAR(AngleDifference(lonX, lonZ), kPi / 2, 1e-15);
}

struct PoleCase {
  std::string name;
  double raDeg, deDeg;  // the pole
};
void PrintTo(const PoleCase& c, std::ostream* os) { *os << c.name; }

class PathFrameOfPole : public testing::TestWithParam<PoleCase> {};

// The oracle is plain vector algebra: the frame latitude of v is
// asin(p . v), and the frame longitude grows from u to w by the signed angle
// atan2(p . (u x w), u . w).
TEST_P(PathFrameOfPole, AgreesWithVectorAlgebra) {
  const PoleCase& c = GetParam();
  double pole[3];
  Unit(c.raDeg * kDeg, c.deDeg * kDeg, pole);
  PathFrame frame;
  ASSERT_EQ(SetPathFrame(pole, &frame), 1);
  EXPECT_NEAR(frame.C, (90.0 - c.deDeg) * kDeg, 1e-12);
  if (std::fabs(c.deDeg) < 90.0) {
    EXPECT_NEAR(AngleDifference(frame.B, -c.raDeg * kDeg), 0.0, 1e-12);
  }

  double f[3];
  ToPathFrame(&frame, pole, f);
  EXPECT_NEAR(f[2], 1.0, 1e-15);

  const double sky[][2] = {{0.0, 0.0}, {123.0, 45.0}, {250.0, -80.0}, {359.9, 10.0}, {15.0, 89.9}};
  for (const auto& s : sky) {
    double u[3];
    Unit(s[0] * kDeg, s[1] * kDeg, u);
    double longitude, latitude;
    SkyToPathFrame(&frame, s[0] * kDeg, s[1] * kDeg, &longitude, &latitude);
    EXPECT_NEAR(latitude, std::asin(Dot(pole, u)), 1e-12) << s[0] << " " << s[1];

    double ra, de;
    PathFrameToSky(&frame, longitude, latitude, &ra, &de);
    EXPECT_NEAR(AngleDifference(ra, s[0] * kDeg) * std::cos(de), 0.0, 1e-12) << s[0] << " " << s[1];
    EXPECT_NEAR(de, s[1] * kDeg, 1e-12);
    EXPECT_GE(ra, 0.0);
    EXPECT_LT(ra, 2.0 * kPi);

    for (const auto& t : sky) {
      double w[3];
      Unit(t[0] * kDeg, t[1] * kDeg, w);
      // Both projected onto the circle first: the longitude difference is
      // the angle between the projections.
      double pu[3], pw[3];
      for (int k = 0; k < 3; ++k) {
        pu[k] = u[k] - Dot(pole, u) * pole[k];
        pw[k] = w[k] - Dot(pole, w) * pole[k];
      }
      double puw[3];
      Cross(pu, pw, puw);
      double lonW, latW;
      SkyToPathFrame(&frame, t[0] * kDeg, t[1] * kDeg, &lonW, &latW);
      EXPECT_NEAR(AngleDifference(lonW, longitude), std::atan2(Dot(pole, puw), Dot(pu, pw)), 1e-10);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Poles, PathFrameOfPole,
                         testing::Values(PoleCase{"Ra90Dec0", 90.0, 0.0}, PoleCase{"Ra30Dec40", 30.0, 40.0},
                                         PoleCase{"Ra200DecMinus25", 200.0, -25.0},
                                         PoleCase{"Ra300Dec89_9", 300.0, 89.9},
                                         PoleCase{"Ra120DecMinus89_9", 120.0, -89.9},
                                         PoleCase{"NorthCelestialPole", 0.0, 90.0},
                                         PoleCase{"SouthCelestialPole", 0.0, -90.0}),
                         CaseName());

TEST(PathFrame, ZeroOrNonFinitePoleGivesTheFallbackFrame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double poles[][3] = {
      {0.0, 0.0, 0.0}, {nan, 0.0, 1.0}, {0.0, std::numeric_limits<double>::infinity(), 0.0}};
  for (const auto& pole : poles) {
    PathFrame frame;
    EXPECT_EQ(SetPathFrame(pole, &frame), 0);
    EXPECT_EQ(frame.B, 0.0);
    EXPECT_EQ(frame.C, kPi);
    // X'' = -x, Y'' = y, Z'' = -z: longitude pi - ra, latitude -de.
    double longitude, latitude;
    SkyToPathFrame(&frame, 40.0 * kDeg, 25.0 * kDeg, &longitude, &latitude);
    EXPECT_NEAR(longitude, 140.0 * kDeg, 1e-15);
    EXPECT_NEAR(latitude, -25.0 * kDeg, 1e-15);
  }
}

TEST(PathFrame, PoleAtTheCelestialPolesIsValid) {
  // A pole exactly at z = +1 keeps its sense: the equator runs with growing
  // right ascension; at z = -1 against it.
  for (const double z : {1.0, -1.0}) {
    const double pole[3] = {0.0, 0.0, z};
    PathFrame frame;
    EXPECT_EQ(SetPathFrame(pole, &frame), 1);
    double lon1, lat1, lon2, lat2;
    SkyToPathFrame(&frame, 10.0 * kDeg, 0.0, &lon1, &lat1);
    SkyToPathFrame(&frame, 20.0 * kDeg, 0.0, &lon2, &lat2);
    EXPECT_NEAR(AngleDifference(lon2, lon1), z * 10.0 * kDeg, 1e-15);
    EXPECT_NEAR(lat1, 0.0, 1e-15);
    SkyToPathFrame(&frame, 0.0, 30.0 * kDeg, &lon1, &lat1);
    EXPECT_NEAR(lat1, z * 30.0 * kDeg, 1e-15);
  }
}

TEST(PathFrame, ThroughTwoPointsRunsFromTheFirstToTheSecond) {
  // Across RA 0h and from north to south: both points on the frame's
  // equator, the second 0.5 rad (by their dot product) ahead.
  const double ra0 = 350.0 * kDeg, de0 = 20.0 * kDeg, ra1 = 15.0 * kDeg, de1 = -5.0 * kDeg;
  double u0[3], u1[3];
  Unit(ra0, de0, u0);
  Unit(ra1, de1, u1);
  PathFrame frame;
  ASSERT_EQ(SetPathFrameThrough(ra0, de0, ra1, de1, &frame), 1);
  double lon0, lat0, lon1, lat1;
  SkyToPathFrame(&frame, ra0, de0, &lon0, &lat0);
  SkyToPathFrame(&frame, ra1, de1, &lon1, &lat1);
  EXPECT_NEAR(lat0, 0.0, 1e-15);
  EXPECT_NEAR(lat1, 0.0, 1e-15);
  EXPECT_NEAR(AngleDifference(lon1, lon0), std::acos(Dot(u0, u1)), 1e-12);

  EXPECT_EQ(SetPathFrameThrough(ra0, de0, ra0, de0, &frame), 0);
  EXPECT_EQ(frame.C, kPi);
}

TEST(PathFrame, ZAxisVectorHasLongitudeZero) {
  const double up[3] = {-0.0, 0.0, 1.0};
  double longitude, latitude;
  PathFrameAngles(up, &longitude, &latitude);
  EXPECT_EQ(longitude, 0.0);
  EXPECT_EQ(latitude, kPi / 2);
}

}  // namespace
