#include "ephemeris/sun_moon.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/units.h"
#include "support/case_name.h"
#include "support/earth_series.h"

namespace {

constexpr double kArcsecond = RadiansPerDegree / 3600.0;
constexpr double kKilometresPerAu = ERFA_DAU / 1000.0;

// Angle a - b in (-pi, pi].
double Difference(double a, double b) { return std::remainder(a - b, TwoPi); }

// Geocentric ecliptic coordinates, mean ecliptic and equinox of date, of a
// GCRS position vector (liberfa 2.0.0: eraEcm06 rotates GCRS into them).
EclipticPosition EclipticOfDate(double jd, double gcrs[3]) {
  double rm[3][3], v[3];
  eraEcm06(jd, 0.0, rm);
  eraRxp(rm, gcrs, v);
  double longitude = 0.0, latitude = 0.0, distance = 0.0;
  eraP2s(v, &longitude, &latitude, &distance);
  return {eraAnp(longitude), latitude, distance};
}

// The Sun by liberfa 2.0.0: eraEpv00's heliocentric Earth, negated.
EclipticPosition ErfaSun(double jd) {
  double pvh[2][3], pvb[2][3], sun[3];
  eraEpv00(jd, 0.0, pvh, pvb);
  eraSxp(-1.0, pvh[0], sun);
  return EclipticOfDate(jd, sun);
}

// The Moon by liberfa 2.0.0: eraMoon98, distance in km.
EclipticPosition ErfaMoon(double jd) {
  double pv[2][3];
  eraMoon98(jd, 0.0, pv);
  EclipticPosition p = EclipticOfDate(jd, pv[0]);
  p.Distance *= kKilometresPerAu;
  return p;
}

// 1900 January 0.5 to 2100 January 1.
constexpr double kFirstJd = 2415020.5;
constexpr double kLastJd = 2488069.5;

struct Differences {
  double longitude, latitude, distance;  // radians, radians, the distance's unit
};

// Largest differences between position(T, &p) and reference(jd) at instants
// `step` days apart from 1900 to 2100; recorded in the test's properties.
template <class Reference, class Position>
Differences WorstDifferences(double step, Reference reference, Position position) {
  Differences worst{0.0, 0.0, 0.0};
  for (double jd = kFirstJd; jd <= kLastJd; jd += step) {
    EclipticPosition p{};
    position(JulianCenturies(jd), &p);
    const EclipticPosition r = reference(jd);
    worst.longitude = std::max(worst.longitude, std::abs(Difference(p.Longitude, r.Longitude)));
    worst.latitude = std::max(worst.latitude, std::abs(p.Latitude - r.Latitude));
    worst.distance = std::max(worst.distance, std::abs(p.Distance - r.Distance));
  }
  testing::Test::RecordProperty("worst", std::to_string(worst.longitude / kArcsecond) + "\" " +
                                             std::to_string(worst.latitude / kArcsecond) + "\" " +
                                             std::to_string(worst.distance));
  return worst;
}

class SunTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(earth_.loaded()); }
  LoadedEarthSeries earth_;
};

TEST_F(SunTest, AgreesWithErfaAtOneInstant) {
  // 1992 October 13, 0h TD (Meeus example 25.b).  liberfa 2.0.0,
  // eraEpv00 negated and rotated by eraEcm06(2448908.5, 0): 199.9072833,
  // +0.0002077 degrees, 0.997608538 AU.
  EclipticPosition sun{};
  SunGeometric(JulianCenturies(2448908.5), 3, &sun);
  EXPECT_NEAR(sun.Longitude * DegreesPerRadian, 199.9072833, 1.0 / 3600.0);
  EXPECT_NEAR(sun.Latitude * DegreesPerRadian, 0.0002077, 0.05 / 3600.0);
  EXPECT_NEAR(sun.Distance, 0.997608538, 1e-7);
}

TEST_F(SunTest, AgreesWithErfaFrom1900To2100) {
  const Differences worst =
      WorstDifferences(97.1, ErfaSun, [](double T, EclipticPosition* p) { SunGeometric(T, 3, p); });
  EXPECT_LT(worst.longitude / kArcsecond, 1.0);
  EXPECT_LT(worst.latitude / kArcsecond, 0.05);
  EXPECT_LT(worst.distance, 1e-7);
}

TEST_F(SunTest, EmptyBodyGivesTheOppositeOfZero) {
  EclipticPosition sun{};
  SunGeometric(0.3, 5, &sun);  // body 5 holds no terms
  EXPECT_EQ(sun.Longitude, Pi);
  EXPECT_EQ(sun.Latitude, 0.0);
  EXPECT_EQ(sun.Distance, 0.0);
}

TEST(MoonArguments, TextbookExample) {
  // Meeus example 47.a, 1992 April 12, 0h TD: D 113.842304, M 97.643514,
  // M' 5.150833, F 219.889721 degrees, E 1.000194.  The polynomials here
  // (ELP-2000/82) differ from the book's in the T and T^2 terms by up to
  // 7e-6 degrees at this date.  The node against liberfa 2.0.0's
  // eraFaom03(-0.077221081451): 274.400661 degrees.
  double omega = 0.0, d = 0.0, m = 0.0, mPrime = 0.0, f = 0.0, e = 0.0;
  MoonArguments(-0.077221081451, &omega, &d, &m, &mPrime, &f, &e);
  EXPECT_NEAR(d * DegreesPerRadian, 113.842304, 1e-5);
  EXPECT_NEAR(m * DegreesPerRadian, 97.643514, 1e-5);
  EXPECT_NEAR(mPrime * DegreesPerRadian, 5.150833, 1e-5);
  EXPECT_NEAR(f * DegreesPerRadian, 219.889721, 1e-5);
  EXPECT_NEAR(e, 1.000194, 1e-6);
  EXPECT_NEAR(omega * DegreesPerRadian, 274.400661, 1e-5);
}

TEST(MoonPosition, TextbookExample) {
  // Meeus example 47.a: longitude 133.162655, latitude -3.229126 degrees,
  // distance 368409.7 km.  The mean arguments' polynomials differ slightly
  // from the book's (see MoonArguments), by 5e-6 degrees in longitude here.
  EclipticPosition moon{};
  MoonPosition(-0.077221081451, &moon);
  EXPECT_NEAR(moon.Longitude * DegreesPerRadian, 133.162655, 1e-5);
  EXPECT_NEAR(moon.Latitude * DegreesPerRadian, -3.229126, 2e-6);
  EXPECT_NEAR(moon.Distance, 368409.7, 0.1);
  // liberfa 2.0.0, eraMoon98(2448724.5, 0) rotated by eraEcm06: 133.162861,
  // -3.229126 degrees, 368409.685 km.
  EXPECT_NEAR(moon.Longitude * DegreesPerRadian, 133.162861, 1.5 / 3600.0);
  EXPECT_NEAR(moon.Latitude * DegreesPerRadian, -3.229126, 0.2 / 3600.0);
  EXPECT_NEAR(moon.Distance, 368409.685, 0.3);
}

TEST(MoonPosition, AgreesWithErfaFrom1900To2100) {
  const Differences worst = WorstDifferences(3.7, ErfaMoon, MoonPosition);
  EXPECT_LT(worst.longitude / kArcsecond, 1.5);
  EXPECT_LT(worst.latitude / kArcsecond, 0.2);
  EXPECT_LT(worst.distance, 0.3);
}

TEST(MoonSemidiameter, TextbookDistance) {
  EXPECT_NEAR(MoonSemidiameter(368409.68), 973.0, 0.05);  // 358473400 / 368409.68 = 973.03
}

TEST(MoonStandardAltitude, HorizonAndParallax) {
  EXPECT_EQ(MoonStandardAltitude(0.0), -0.009890780871051866);
  // A parallax of 57 arc minutes: 0.7275 * 57' - 34.002' = 7.4655'.
  EXPECT_NEAR(MoonStandardAltitude(57.0 / 60.0 * RadiansPerDegree) * DegreesPerRadian * 60.0, 7.4655, 1e-9);
}

TEST(MoonPhase, TextbookExample) {
  // Meeus example 48.a, 1992 April 12, 0h TD: k = 0.6786.  The Moon of
  // example 47.a with the nutation in longitude +0.004610 degrees; the Sun's
  // apparent alpha 20.6579, delta 8.6964 degrees turned to the ecliptic
  // with epsilon 23.440636 give longitude 22.33977 degrees, at about 1.002 AU
  // (a change of the Sun's distance by 0.001 AU moves k by less than 1e-5).
  const EclipticPosition moon{133.162655 * RadiansPerDegree, -3.229126 * RadiansPerDegree, 368409.7};
  const EclipticPosition sun{22.33977 * RadiansPerDegree, 0.0, 1.002};
  EXPECT_NEAR(MoonPhase(moon, sun, 0.004610 * RadiansPerDegree), 0.6786, 5e-5);
}

TEST(MoonPhase, QuarterByHand) {
  // The Moon 90 degrees east of the Sun, at d = 384400 km, the Sun at 1 AU:
  // tan i = 1 / x with x = d / 149597870, so cos i = x / sqrt(1 + x^2) and
  // k = (1 + cos i) / 2.
  const double x = 384400.0 / 149597870.0;
  const double expected = (1.0 + x / std::sqrt(1.0 + x * x)) / 2.0;
  const EclipticPosition sun{1.0, 0.0, 1.0};
  EXPECT_NEAR(MoonPhase({1.0 + Pi / 2.0, 0.0, 384400.0}, sun, 0.0), expected, 1e-12);
  EXPECT_NEAR(MoonPhase({1.0 - Pi / 2.0, 0.0, 384400.0}, sun, 0.0), -expected, 1e-12);
}

// The sign tells waxing from waning from the elongation in longitude, which
// is reduced once into [0, 2 pi) whatever the longitudes are.
struct PhaseSignCase {
  std::string name;
  double moon, sun, delta;  // radians
  int sign;
  bool nearFull;
};

class MoonPhaseSignTest : public testing::TestWithParam<PhaseSignCase> {};

TEST_P(MoonPhaseSignTest, WaxingPositiveWaningNegative) {
  const PhaseSignCase& c = GetParam();
  const double k = MoonPhase({c.moon, 0.0, 384400.0}, {c.sun, 0.0, 1.0}, c.delta);
  EXPECT_EQ(k > 0.0 ? 1 : -1, c.sign) << k;
  if (c.nearFull) {
    EXPECT_GT(std::abs(k), 0.999);
  } else {
    EXPECT_LT(std::abs(k), 0.001);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Elongations, MoonPhaseSignTest,
    testing::Values(PhaseSignCase{"NewJustAfter", 1.0 + 0.01, 1.0, 0.0, 1, false},
                    PhaseSignCase{"NewJustBefore", 1.0 - 0.01, 1.0, 0.0, -1, false},
                    PhaseSignCase{"NewAcrossZeroAfter", 0.005, TwoPi - 0.005, 0.0, 1, false},
                    PhaseSignCase{"NewAcrossZeroBefore", TwoPi - 0.005, 0.005, 0.0, -1, false},
                    // The nutation carries the Moon past 2 pi, or below 0.
                    PhaseSignCase{"NewNutationPastTwoPi", TwoPi - 0.001, 0.0005, 0.002, 1, false},
                    PhaseSignCase{"NewNutationBelowZero", 0.0001, 0.0005, -0.0002, -1, false},
                    PhaseSignCase{"NewNutationBelowZeroAfter", 0.0001, TwoPi - 0.01, -0.0002, 1, false},
                    PhaseSignCase{"FullJustBefore", 1.0 + Pi - 0.01, 1.0, 0.0, 1, true},
                    PhaseSignCase{"FullJustAfter", 1.0 + Pi + 0.01, 1.0, 0.0, -1, true},
                    PhaseSignCase{"FullAcrossZeroBefore", 5.0 + Pi - 0.01 - TwoPi, 5.0, 0.0, 1, true},
                    PhaseSignCase{"FullAcrossZeroAfter", 5.0 + Pi + 0.01 - TwoPi, 5.0, 0.0, -1, true}),
    CaseName());

}  // namespace
