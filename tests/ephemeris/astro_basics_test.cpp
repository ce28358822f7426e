#include "ephemeris/astro_basics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/units.h"
#include "support/case_name.h"

namespace {

constexpr double kArcsecond = RadiansPerDegree / 3600.0;

double Dms(double degrees, double minutes, double seconds) {
  return degrees + minutes / 60.0 + seconds / 3600.0;
}

struct JulianDayCase {
  std::string name;
  int year, month;
  double day;
  double expected;
};

class JulianDayTest : public testing::TestWithParam<JulianDayCase> {};

TEST_P(JulianDayTest, MatchesTheTextbook) {
  const JulianDayCase& c = GetParam();
  EXPECT_NEAR(JulianDay(c.year, c.month, c.day), c.expected, 1e-6);
}

// Meeus, Astronomical Algorithms, ch. 7 (example 7.a and the table after
// it); the Gregorian correction is applied to every date.
INSTANTIATE_TEST_SUITE_P(Dates, JulianDayTest,
                         testing::Values(JulianDayCase{"J2000", 2000, 1, 1.5, 2451545.0},
                                         JulianDayCase{"Sputnik", 1957, 10, 4.81, 2436116.31},
                                         JulianDayCase{"January1987", 1987, 1, 27.0, 2446822.5},
                                         JulianDayCase{"June1987", 1987, 6, 19.5, 2446966.0},
                                         JulianDayCase{"ProlepticGregorian333", 333, 1, 27.5, 1842712.0},
                                         // Day 0 of March is the last of February.
                                         JulianDayCase{"DayZero", 2000, 3, 0.0, 2451603.5},
                                         // The same formula at the ends of an int, worked
                                         // out in exact integers: year + 4716, year - 1 of
                                         // January and month + 1 must not overflow.
                                         JulianDayCase{"LargestYear", 2147483647, 12, 1.0, 784354017333.5},
                                         JulianDayCase{"SmallestYearInJanuary", -2147483647 - 1, 1, 1.0,
                                                       -784350575245.5},
                                         JulianDayCase{"LargestMonth", 2000, 2147483647, 1.0, 65715665859.5}),
                         CaseName());

TEST(JulianCenturies, CountFromJ2000) {
  EXPECT_EQ(JulianCenturies(2451545.0), 0.0);
  EXPECT_DOUBLE_EQ(JulianCenturies(2451545.0 + 36525.0), 1.0);
  // Meeus example 22.a: 1987 April 10, 0h.
  EXPECT_NEAR(JulianCenturies(2446895.5), -0.127296372348, 1e-12);
}

TEST(MeanSiderealTime, TextbookInstants) {
  // Meeus example 12.a: 1987 April 10, 0h UT, 13h10m46.3668s;
  // example 12.b: the same day at 19h21m00s UT, 8h34m57.0896s.
  const double a = MeanSiderealTime(JulianCenturies(2446895.5));
  EXPECT_NEAR(a, Dms(13, 10, 46.3668) * RadiansPerHour, 1e-4 * 15.0 * kArcsecond);
  const double b = MeanSiderealTime(JulianCenturies(JulianDay(1987, 4, 10.0 + Dms(19, 21, 0) / 24.0)));
  EXPECT_NEAR(b, Dms(8, 34, 57.0896) * RadiansPerHour, 1e-3 * 15.0 * kArcsecond);
}

TEST(ReduceAngle, StaysInsideTheTurn) {
  EXPECT_NEAR(ReduceAngle(-0.1), TwoPi - 0.1, 1e-15);
  EXPECT_EQ(ReduceAngle(TwoPi), 0.0);
  EXPECT_EQ(ReduceAngle(0.0), 0.0);
  EXPECT_NEAR(ReduceAngle(7.0 * TwoPi + 1.0), 1.0, 1e-13);
  EXPECT_NEAR(ReduceAngle(-7.0 * TwoPi + 1.0), 1.0, 1e-13);
  // 2 pi - 1e-20 rounds to 2 pi, which is outside [0, 2 pi): it is 0.
  for (double x : {-1e-20, -1e-300, -4e-16, -TwoPi * 1e-17}) {
    const double r = ReduceAngle(x);
    EXPECT_GE(r, 0.0) << x;
    EXPECT_LT(r, TwoPi) << x;
  }
  EXPECT_EQ(ReduceAngle(-1e-20), 0.0);
}

// Beyond 2^52 turns the subtraction of whole turns is rounded by more than
// a turn.  Expected: Python 3's math.fmod(x, 2 pi) (the double 2 pi, an
// exact remainder), plus 2 pi when negative.
TEST(ReduceAngle, HugeArgumentsStayInsideTheTurn) {
  const struct {
    double x, expected;
  } cases[] = {{1e18, 6.113645647067365},
               {-1e18, 0.1695396601122212},
               {3.927095682143802e115, 3.133047623545366},
               {-5.6231831722704086e41, 4.898593970500428}};
  for (const auto& c : cases) {
    const double r = ReduceAngle(c.x);
    EXPECT_GE(r, 0.0) << c.x;
    EXPECT_LT(r, TwoPi) << c.x;
    EXPECT_NEAR(r, c.expected, 1e-12) << c.x;
  }
}

TEST(ReduceAngleSigned, HalfOpenAroundZero) {
  EXPECT_NEAR(ReduceAngleSigned(1.5 * Pi), -0.5 * Pi, 1e-15);
  EXPECT_EQ(ReduceAngleSigned(Pi), Pi);
  EXPECT_NEAR(ReduceAngleSigned(-Pi), Pi, 1e-15);
  EXPECT_NEAR(ReduceAngleSigned(-0.25), -0.25, 1e-15);
  EXPECT_EQ(ReduceAngleSigned(-1e-20), 0.0);
}

TEST(Interpolate3, ReturnsTheTabularValuesAndTheTextbookExample) {
  EXPECT_EQ(Interpolate3(1.25, -3.5, 7.75, -1.0), 1.25);
  EXPECT_EQ(Interpolate3(1.25, -3.5, 7.75, 0.0), -3.5);
  EXPECT_EQ(Interpolate3(1.25, -3.5, 7.75, 1.0), 7.75);
  // Meeus example 3.a: the distance of Mars on 1992 November 7, 8 and 9 at
  // 0h TD, interpolated to November 8, 4h21m (n = 0.18125): 0.876125 AU.
  EXPECT_NEAR(Interpolate3(0.884226, 0.877366, 0.870531, 0.18125), 0.876125, 5e-7);
}

TEST(EvalPoly, HornerSums) {
  const double c3[4] = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(EvalPoly3(c3, 2.0), 49.0);  // 1 + 4 + 12 + 32
  EXPECT_EQ(EvalPoly3(c3, 0.0), 1.0);
  const double c4[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  EXPECT_EQ(EvalPoly4(c4, -1.0), 3.0);   // 1 - 2 + 3 - 4 + 5
  EXPECT_EQ(EvalPoly4(c4, 2.0), 129.0);  // 1 + 4 + 12 + 32 + 80
}

TEST(MultipleAngles, SinesAndCosinesOfEachMultiple) {
  double s[6], c[6];
  const double x = 2.345;
  MultipleAngles(x, 5, s, c);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(s[k], std::sin(k * x), 1e-14) << k;
    EXPECT_NEAR(c[k], std::cos(k * x), 1e-14) << k;
  }
}

TEST(MultipleAngles, OneMultipleWritesOnlyIndexOne) {
  double s[3] = {-7.0, -7.0, -7.0}, c[3] = {-7.0, -7.0, -7.0};
  MultipleAngles(0.5, 1, s, c);
  EXPECT_EQ(s[0], -7.0);
  EXPECT_EQ(c[0], -7.0);
  EXPECT_EQ(s[1], std::sin(0.5));
  EXPECT_EQ(c[1], std::cos(0.5));
  EXPECT_EQ(s[2], -7.0);
  EXPECT_EQ(c[2], -7.0);
}

TEST(EclipticToEquatorial, Pollux) {
  // Meeus example 13.a: lambda 113.215630, beta 6.684170, eps 23.4392911
  // degrees give alpha 116.328942, delta 28.026183 degrees.
  double alpha = 0.0, delta = 0.0;
  EclipticToEquatorial(113.215630 * RadiansPerDegree, 6.684170 * RadiansPerDegree,
                       23.4392911 * RadiansPerDegree, &alpha, &delta);
  EXPECT_NEAR(alpha * DegreesPerRadian, 116.328942, 2e-6);
  EXPECT_NEAR(delta * DegreesPerRadian, 28.026183, 2e-6);
}

TEST(EclipticToEquatorial, RightAscensionIsNeverNegative) {
  double alpha = 0.0, delta = 0.0;
  EclipticToEquatorial(350.0 * RadiansPerDegree, 0.0, 23.44 * RadiansPerDegree, &alpha, &delta);
  EXPECT_GT(alpha, 1.5 * Pi);
  EXPECT_LT(alpha, TwoPi);
  EXPECT_LT(delta, 0.0);
}

TEST(EquatorialToHorizontal, VenusFromWashington) {
  // Meeus example 13.b: Venus on 1987 April 10, 19h21m UT, alpha 347.3193375,
  // delta -6.719892 degrees, local hour angle 64.352133 degrees, latitude
  // 38d55m17s N: azimuth 68.0337 degrees from the south, altitude 15.1249
  // degrees.  The local sidereal time is alpha + H.
  const double theta = (347.3193375 + 64.352133) * RadiansPerDegree;
  double azimuth = 0.0, altitude = 0.0;
  EquatorialToHorizontal(347.3193375 * RadiansPerDegree, -6.719892 * RadiansPerDegree, theta,
                         Dms(38, 55, 17) * RadiansPerDegree, &azimuth, &altitude);
  EXPECT_NEAR(azimuth * DegreesPerRadian, 68.0337, 1e-4);
  EXPECT_NEAR(altitude * DegreesPerRadian, 15.1249, 1e-4);
}

TEST(EquatorialToHorizontal, MeridianSouthAndNorthOfTheZenith) {
  const double phi = 50.0 * RadiansPerDegree;
  double azimuth = -1.0, altitude = 0.0;
  EquatorialToHorizontal(1.0, 10.0 * RadiansPerDegree, 1.0, phi, &azimuth, &altitude);
  EXPECT_EQ(azimuth, 0.0);
  EXPECT_NEAR(altitude * DegreesPerRadian, 50.0, 1e-12);  // 90 - 50 + 10
  EquatorialToHorizontal(1.0, 70.0 * RadiansPerDegree, 1.0, phi, &azimuth, &altitude);
  EXPECT_NEAR(azimuth, Pi, 1e-15);
  EXPECT_NEAR(altitude * DegreesPerRadian, 70.0, 1e-12);  // 90 + 50 - 70
  // Six hours after the transit of an equator star: due west, on the horizon.
  EquatorialToHorizontal(1.0, 0.0, 1.0 + Pi / 2.0, phi, &azimuth, &altitude);
  EXPECT_NEAR(azimuth, Pi / 2.0, 1e-15);
  EXPECT_NEAR(altitude, 0.0, 1e-15);
}

TEST(ParallaxConstants, Palomar) {
  // Meeus example 11.a: latitude 33d21m22s, 1706 m: rho sin phi' 0.546861,
  // rho cos phi' 0.836339.
  double rhoCosPhi = 0.0, rhoSinPhi = 0.0;
  ParallaxConstants(Dms(33, 21, 22) * RadiansPerDegree, 1706.0, &rhoCosPhi, &rhoSinPhi);
  EXPECT_NEAR(rhoSinPhi, 0.546861, 1e-6);
  EXPECT_NEAR(rhoCosPhi, 0.836339, 1e-6);
}

TEST(MeanObliquity, LaskarPolynomial) {
  EXPECT_NEAR(MeanObliquity(0.0), 84381.448 * kArcsecond, 1e-15);
  // Meeus example 22.a: 1987 April 10, 0h TD: 23d26m27.407s.
  EXPECT_NEAR(MeanObliquity(-0.127296372348), Dms(23, 26, 27.407) * RadiansPerDegree, 1e-3 * kArcsecond);
  // U = T / 100 = +1 and -1 sum the eleven coefficients with all signs
  // kept, and with the odd powers' signs turned:
  //   84381.448 - 4680.93 - 1.55 + 1999.25 - 51.38 - 249.67 - 39.05
  //     + 7.12 + 27.87 + 5.79 + 2.45 = 81401.348
  //   84381.448 + 4680.93 - 1.55 - 1999.25 - 51.38 + 249.67 - 39.05
  //     - 7.12 + 27.87 - 5.79 + 2.45 = 87238.228
  EXPECT_NEAR(MeanObliquity(100.0), 81401.348 * kArcsecond, 1e-6 * kArcsecond);
  EXPECT_NEAR(MeanObliquity(-100.0), 87238.228 * kArcsecond, 1e-6 * kArcsecond);
}

}  // namespace
