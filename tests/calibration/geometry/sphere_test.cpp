/*
 * Tests the sphere helpers against fixed dates, textbook examples and hand-built vectors. The
 * helpers covered are Julian day numbers, sidereal time at 0h, angular distance, vector and angle
 * conversions, dot and cross products, equatorial to ecliptic conversion, and packed sexagesimal
 * values. Angles go in and out in radians, sidereal time in hours, and right ascension from
 * VectorToSpherical in [0, 2pi). Each test is self-contained; none depends on another's state.
 */
#include "calibration/geometry/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "support/case_name.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// Dates are stored year first, and the printer shows them in that order when a case fails.
struct JulianDayCase {
  int year, month, day;
  std::int32_t jdn;
  friend std::ostream& operator<<(std::ostream& out, const JulianDayCase& c) {
    return out << c.year << ' ' << c.month << ' ' << c.day;
  }
};

// Julian day numbers of the day beginning at noon of the date (Meeus,
// Astronomical Algorithms, ch. 7: J2000.0, the calendar reform, Sputnik 1).
class JulianDayNumberTest : public testing::TestWithParam<JulianDayCase> {};

TEST_P(JulianDayNumberTest, MatchesTheTextbook) {
  const JulianDayCase& c = GetParam();
  // The function takes month, day, year, unlike the case's field order.
  EXPECT_EQ(JulianDayNumber(c.month, c.day, c.year), c.jdn);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, JulianDayNumberTest,
    testing::Values(JulianDayCase{2000, 1, 1, 2451545}, JulianDayCase{1582, 10, 15, 2299161},
                    JulianDayCase{1582, 10, 4, 2299160}, JulianDayCase{1957, 10, 4, 2436116},
                    JulianDayCase{1987, 4, 10, 2446896}, JulianDayCase{1999, 12, 31, 2451544}),
    PrintedName());

TEST(SiderealTimeAt0h, GreenwichValuesOfTheTextbook) {
  // 2000-01-01: GMST at 0h UT 6h39m52.3s; 1987-04-10: 13h10m46.37s (Meeus
  // example 12.a).  The older series used here agrees to 1e-4 h.
  EXPECT_NEAR(SiderealTimeAt0h(2000, 1, 1, 0.0F), 6.6645, 1e-4);
  EXPECT_NEAR(SiderealTimeAt0h(1987, 4, 10, 0.0F), 13.1795, 1e-4);
}

TEST(SiderealTimeAt0h, EastLongitudeAddsItsHoursAndWraps) {
  // 15 deg east is one sidereal hour: 6.6645 + 1 = 7.6645.
  EXPECT_NEAR(SiderealTimeAt0h(2000, 1, 1, 15.0F), 7.6645, 1e-4);
  EXPECT_NEAR(SiderealTimeAt0h(2000, 1, 1, -105.0F), 23.6645, 1e-4);  // 6.6645 - 7 + 24
  EXPECT_NEAR(SiderealTimeAt0h(1987, 4, 10, 180.0F), 1.1795, 1e-4);   // 13.1795 + 12 - 24
  // Longitudes spanning both signs and the 180 deg edge must all land in [0, 24) hours.
  for (float longitude : {-179.9F, -90.0F, 0.0F, 90.0F, 180.0F}) {
    const double lst = SiderealTimeAt0h(2031, 7, 19, longitude);
    EXPECT_GE(lst, 0.0);
    EXPECT_LT(lst, 24.0);
  }
}

TEST(AngularDistance, ArcturusAndSpica) {
  // Meeus example 17.a: 32.7930 degrees.
  const double a1 = 213.9154 * kDeg, d1 = 19.1825 * kDeg;
  const double a2 = 201.2983 * kDeg, d2 = -11.1614 * kDeg;
  // The function takes the sine and cosine of each coordinate, not the angles themselves.
  const double d = AngularDistance(std::sin(a1), std::cos(a1), std::sin(d1), std::cos(d1),
                                   std::sin(a2), std::cos(a2), std::sin(d2), std::cos(d2));
  EXPECT_NEAR(d / kDeg, 32.7930, 1e-4);
}

TEST(AngularDistance, SameAndOppositeDirections) {
  const double a = 1.234, d = 0.4321;
  EXPECT_EQ(AngularDistance(std::sin(a), std::cos(a), std::sin(d), std::cos(d), std::sin(a),
                            std::cos(a), std::sin(d), std::cos(d)),
            0.0);
  // Right ascension plus pi and negated declination give the opposite direction, so the distance
  // is pi.
  const double b = a + kPi;
  EXPECT_NEAR(AngularDistance(std::sin(a), std::cos(a), std::sin(d), std::cos(d), std::sin(b),
                              std::cos(b), std::sin(-d), std::cos(-d)),
              kPi, 1e-7);
}

TEST(VectorToSpherical, AxesAndQuadrants) {
  struct Case {
    float v[3];
    double alpha, delta;
  };
  // (0, -1, 0) must give 3pi/2, not -pi/2, and the two poles give right ascension 0.
  const Case cases[] = {
      {{0.0F, 0.0F, 1.0F}, 0.0, kPi / 2},       {{0.0F, 0.0F, -1.0F}, 0.0, -kPi / 2},
      {{0.0F, -1.0F, 0.0F}, 3 * kPi / 2, 0.0},  {{-1.0F, 0.0F, 0.0F}, kPi, 0.0},
      {{0.0F, 1.0F, 0.0F}, kPi / 2, 0.0},       {{0.5F, -0.5F, 0.70710678F}, 7 * kPi / 4, kPi / 4},
      {{-0.5F, -0.5F, -0.70710678F}, 5 * kPi / 4, -kPi / 4},
  };
  for (const Case& c : cases) {
    float alpha = -1.0F, delta = -1.0F;
    VectorToSpherical(c.v, &alpha, &delta);
    EXPECT_NEAR(alpha, c.alpha, 1e-6) << c.v[0] << ' ' << c.v[1] << ' ' << c.v[2];
    EXPECT_NEAR(delta, c.delta, 1e-6) << c.v[0] << ' ' << c.v[1] << ' ' << c.v[2];
  }
}

TEST(VectorToSpherical, RoundingAboveOneNearThePoleGivesNoNaN) {
  // z exceeds 1 by one float step, so an unclamped arcsine would give NaN. Declination must
  // instead be exactly pi/2.
  const float v[3] = {1e-4F, 2e-4F, 1.0000001F};
  float alpha = 0.0F, delta = 0.0F;
  VectorToSpherical(v, &alpha, &delta);
  EXPECT_FLOAT_EQ(delta, static_cast<float>(kPi / 2));
  EXPECT_FALSE(std::isnan(alpha));
}

TEST(VectorToSpherical, RightAscensionStaysBelowTwoPi) {
  // A tiny negative y puts the angle just under 2pi. Float rounding could make it 2pi itself, so
  // the result is checked against [0, 2pi).
  const float v[3] = {1.0F, -1e-9F, 0.0F};
  float alpha = 0.0F, delta = 0.0F;
  VectorToSpherical(v, &alpha, &delta);
  EXPECT_GE(alpha, 0.0F);
  EXPECT_LT(static_cast<double>(alpha), 2 * kPi);
}

TEST(SphericalToVector, RoundTrip) {
  float v[3];
  SphericalToVector(2.5F, -0.7F, v);
  EXPECT_NEAR(v[0], std::cos(2.5) * std::cos(-0.7), 1e-7);
  EXPECT_NEAR(v[1], std::sin(2.5) * std::cos(-0.7), 1e-7);
  EXPECT_NEAR(v[2], std::sin(-0.7), 1e-7);
  float alpha = 0.0F, delta = 0.0F;
  VectorToSpherical(v, &alpha, &delta);
  EXPECT_NEAR(alpha, 2.5, 1e-6);
  EXPECT_NEAR(delta, -0.7, 1e-6);
}

TEST(DotAndCrossProduct, RightHandedAxes) {
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  float z[3];
  CrossProduct(x, y, z);
  EXPECT_EQ(z[0], 0.0F);
  EXPECT_EQ(z[1], 0.0F);
  EXPECT_EQ(z[2], 1.0F);
  // 1*(-4) + 2*5 + 3*0.5 = 7.5.
  const float a[3] = {1, 2, 3}, b[3] = {-4, 5, 0.5F};
  EXPECT_DOUBLE_EQ(DotProduct(a, b), 7.5);
}

TEST(EquatorialToEcliptic, Pollux) {
  // Meeus example 13.a: lambda 113.215630, beta 6.684170 degrees (with the
  // obliquity 23.4392911; the fixed obliquity here differs by 0.0002 deg).
  float lambda = 0.0F, beta = 0.0F;
  // Inputs are degrees turned into float radians; outputs come back in radians, hence the division
  // by kDeg.
  EquatorialToEcliptic(static_cast<float>(116.328942 * kDeg), static_cast<float>(28.026183 * kDeg),
                       &lambda, &beta);
  EXPECT_NEAR(lambda / kDeg, 113.215630, 2e-3);
  EXPECT_NEAR(beta / kDeg, 6.684170, 2e-3);
}

TEST(PackedSexagesimal, Conversions) {
  // The sign applies to the whole packed value: -12h30m00s is -12.5 h.
  EXPECT_NEAR(PackedToDecimal(-123000.0F), -12.5, 1e-6);
  const float noon = PackedToDecimal(120000.0F);
  EXPECT_NEAR(noon, 12.0, 1e-6);
  // Rounding must not leave noon just under 12, which would read back as 11h59m59.99s.
  EXPECT_GE(noon, 11.999999F);
  // 13h45m30s is 13 + 0.75 + 0.008333 = 13.758333 h.
  EXPECT_NEAR(PackedToDecimal(134530.0F), 13.0 + 45.0 / 60 + 30.0 / 3600, 1e-5);
  EXPECT_FLOAT_EQ(DecimalToPacked(12.5F), 123000.0F);
  // -7.25 h is -7h15m00s, packed with its sign as -71500.
  EXPECT_FLOAT_EQ(DecimalToPacked(-7.25F), -71500.0F);
}

}  // namespace
