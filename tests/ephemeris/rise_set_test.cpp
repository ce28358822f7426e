#include "ephemeris/rise_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/nutation.h"
#include "ephemeris/sun_moon.h"
#include "support/case_name.h"
#include "support/earth_series.h"

namespace {

constexpr double kArcsecond = RadiansPerDegree / 3600.0;

double Hms(double h, double m, double s) { return h + m / 60.0 + s / 3600.0; }

// Angle a - b in (-pi, pi].
double Difference(double a, double b) { return std::remainder(a - b, TwoPi); }

// Meeus example 40.a: Mars from Palomar, 2003 August 28, 3h17m UT.
constexpr double kMarsAlpha = 339.530208 * RadiansPerDegree;
constexpr double kMarsDelta = -15.771083 * RadiansPerDegree;
constexpr double kMarsHourAngle = 288.7958 * RadiansPerDegree;
constexpr double kMarsParallax = 23.592 * kArcsecond;
constexpr double kPalomarRhoCosPhi = 0.836339;
constexpr double kPalomarRhoSinPhi = 0.546861;
// The book's topocentric result: 22h38m08.54s, -15d46m30.0s.
const double kMarsTopocentricAlpha = Hms(22, 38, 8.54) * RadiansPerHour;
const double kMarsTopocentricDelta = -Hms(15, 46, 30.0) * RadiansPerDegree;

TEST(Topocentric, MarsFromPalomar) {
  double alpha = kMarsAlpha, delta = kMarsDelta, semidiameter = 1.0;
  Topocentric(std::sin(kMarsParallax), kMarsAlpha + kMarsHourAngle, kPalomarRhoCosPhi, kPalomarRhoSinPhi,
              &alpha, &delta, &semidiameter);
  EXPECT_NEAR(alpha, kMarsTopocentricAlpha, 0.01 * 15.0 * kArcsecond);
  EXPECT_NEAR(delta, kMarsTopocentricDelta, 0.1 * kArcsecond);
  // The planet is 2e-5 Earth radii nearer or farther: q stays near 1.
  EXPECT_NEAR(semidiameter, 1.0, 1e-4);
}

TEST(TopocentricShiftApprox, MarsFromPalomar) {
  double alpha = kMarsAlpha, delta = kMarsDelta;
  TopocentricShiftApprox(kMarsParallax, kMarsAlpha + kMarsHourAngle, kPalomarRhoCosPhi, kPalomarRhoSinPhi,
                         &alpha, &delta);
  EXPECT_NEAR(alpha, kMarsTopocentricAlpha, 0.01 * 15.0 * kArcsecond);
  EXPECT_NEAR(delta, kMarsTopocentricDelta, 0.1 * kArcsecond);
}

TEST(Topocentric, BodyInTheZenithOfThePole) {
  // An observer at the north pole on the surface (rho cos phi' 0, rho sin
  // phi' 1) and a body at the pole at 60 Earth radii: the body comes one
  // radius nearer, q = 1 - 1/60, and the semidiameter grows by 1/q.
  const double sinParallax = 1.0 / 60.0;
  double alpha = 1.0, delta = Pi / 2.0, semidiameter = 900.0;
  Topocentric(sinParallax, 2.0, 0.0, 1.0, &alpha, &delta, &semidiameter);
  EXPECT_NEAR(delta, Pi / 2.0, 1e-7);
  EXPECT_NEAR(semidiameter, 900.0 / (1.0 - 1.0 / 60.0), 1e-9);
}

TEST(Topocentric, RightAscensionStaysInOneTurn) {
  // A body at 6.2 radians seen at sidereal time 0.1 (hour angle 0.183):
  // theta - atan2(x, y) is negative and comes back as an angle near 6.2.
  // The parallax moves a body west of the meridian further west, that is
  // to a smaller right ascension (Meeus (40.2): Delta alpha has the sign of
  // -sin H).
  double alpha = 6.2, delta = -0.3, semidiameter = 1.0;
  Topocentric(0.016, 0.1, 0.7, 0.7, &alpha, &delta, &semidiameter);
  EXPECT_GE(alpha, 0.0);
  EXPECT_LT(alpha, TwoPi);
  EXPECT_LT(alpha, 6.2);
  EXPECT_GT(alpha, 6.2 - 0.016);
}

// Meeus example 15.a: Venus at Boston on 1988 March 20.  Positions at 0h TD
// of March 19, 20 and 21, h0 -0.5667 degrees, longitude 71.0833 degrees W,
// latitude 42.3333 degrees N: transit 0.81980, rise 0.51766, set 0.12130.
// The book takes the apparent sidereal time 177.74208 degrees and adds
// Delta T = 56 s to the interpolating factor; the mean sidereal time used
// here and the factor m itself move the times by less than 0.00002 day.
TEST(RiseTransitSet, VenusAtBoston) {
  double rise = 0.0, transit = 0.0, set = 0.0;
  int status = -1;
  const double d = RadiansPerDegree;
  RiseTransitSet(JulianCenturies(2447240.5), 40.68021 * d, 18.04761 * d, 41.73129 * d, 18.44092 * d,
                 42.78204 * d, 18.82742 * d, -0.5667 * d, 71.0833 * d, 42.3333 * d, &rise, &transit, &set,
                 &status);
  EXPECT_EQ(status, RiseSetFound);
  EXPECT_NEAR(rise / TwoPi, 0.51766, 3e-5);
  EXPECT_NEAR(transit / TwoPi, 0.81980, 3e-5);
  EXPECT_NEAR(set / TwoPi, 0.12130, 3e-5);
}

// A body whose right ascension grows by `rate` radians a day at a fixed
// declination.  Its transit solves theta0 + 6.3003880925919908 m - L -
// (alpha2 + rate m) = 2 pi k, so by hand
//   m = (alpha2 + L - theta0 + 2 pi k) / (6.3003880925919908 - rate),
// with k the turn that puts the first estimate into [0, 1).  Each step
// corrects by -H / 2 pi while H changes by (6.3003880925919908 - rate) a
// day, so each step leaves the fraction (rate - 0.0172) / 2 pi of the error
// (0.034 at the Moon's pace): after the last step, of at most 0.0002 day,
// less than 1e-5 day is left.
struct LinearCase {
  std::string name;
  double alpha2, rate, westLongitude;  // radians
};

class LinearTransitTest : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearTransitTest, MatchesTheClosedForm) {
  const LinearCase& c = GetParam();
  const double T0 = JulianCenturies(2460544.5);  // 2024 August 22, 0h UT
  const double theta0 = MeanSiderealTime(T0);
  const double first = (c.alpha2 + c.westLongitude - theta0) / TwoPi;
  const double k = -std::floor(first);
  const double expected = (c.alpha2 + c.westLongitude - theta0 + TwoPi * k) / (6.3003880925919908 - c.rate);
  double rise = 0.0, transit = 0.0, set = 0.0;
  int status = -1;
  const double delta = 0.2, phi = 0.6, h0 = 0.0;
  RiseTransitSet(T0, c.alpha2 - c.rate, delta, c.alpha2, delta, c.alpha2 + c.rate, delta, h0, c.westLongitude,
                 phi, &rise, &transit, &set, &status);
  EXPECT_EQ(status, RiseSetFound);
  EXPECT_NEAR(transit / TwoPi, expected, 1e-5);
  // Rise and set are crossings of h0 at the times given, never moved by a
  // whole day: within the day, or (a Moon-paced body skips a rising or a
  // setting now and then) the neighbouring day's, just outside it.
  for (double event : {rise, set}) {
    const double m = event / TwoPi;
    EXPECT_GT(m, -0.5);
    EXPECT_LT(m, 1.5);
    double azimuth = 0.0, altitude = 0.0;
    EquatorialToHorizontal(c.alpha2 + c.rate * m, delta, theta0 + 6.3003880925919908 * m - c.westLongitude,
                           phi, &azimuth, &altitude);
    EXPECT_LT(std::abs(altitude - h0), 1e-4);
  }
}

// 0.23 radians a day is the Moon's pace; far east and far west of Greenwich
// the first estimate needs more than one turn to land in [0, 1).
INSTANTIATE_TEST_SUITE_P(Bodies, LinearTransitTest,
                         testing::Values(LinearCase{"Greenwich", 1.0, 0.017, 0.0},
                                         LinearCase{"FarEast", 0.2, 0.23, -170.0 * RadiansPerDegree},
                                         LinearCase{"FarWest", 6.1, 0.23, 170.0 * RadiansPerDegree},
                                         LinearCase{"Sydney", 0.3, 0.23, -150.0 * RadiansPerDegree},
                                         LinearCase{"Hawaii", 4.0, 0.23, 155.5 * RadiansPerDegree}),
                         CaseName());

TEST(RiseTransitSet, TransitIsNotBroughtBackIntoTheDay) {
  // A Moon-paced body whose first estimate is 0.999 of the day: the transit
  // falls into the next day, m = 2 pi 0.999 / (6.3003880925919908 - 0.23)
  // within 1e-5 day (as for LinearTransitTest), and is given as it is,
  // beyond 2 pi.
  const double T0 = JulianCenturies(2460544.5);
  const double theta0 = MeanSiderealTime(T0);
  const double alpha2 = ReduceAngle(theta0 + 0.999 * TwoPi);
  double rise = 0.0, transit = 0.0, set = 0.0;
  int status = -1;
  RiseTransitSet(T0, alpha2 - 0.23, 0.1, alpha2, 0.1, alpha2 + 0.23, 0.1, 0.0, 0.0, 0.7, &rise, &transit,
                 &set, &status);
  EXPECT_EQ(status, RiseSetFound);
  EXPECT_NEAR(transit / TwoPi, TwoPi * 0.999 / (6.3003880925919908 - 0.23), 1e-5);
  EXPECT_GT(transit, TwoPi);
}

TEST(RiseTransitSet, RightAscensionThroughZeroIsContinuous) {
  // 6.2, 0.05 and 0.18 radians are 6.2, 6.2 + 0.133 and 6.2 + 0.263 in one
  // piece; the same track written without the wrap gives the same times.
  const double T0 = JulianCenturies(2460544.5);
  double wrapped[3] = {0.0, 0.0, 0.0}, unwrapped[3] = {0.0, 0.0, 0.0};
  int status1 = -1, status2 = -1;
  RiseTransitSet(T0, 6.2, 0.1, 0.05, 0.12, 0.18, 0.14, -0.01, 0.5, 0.8, &wrapped[0], &wrapped[1], &wrapped[2],
                 &status1);
  RiseTransitSet(T0, 6.2 - TwoPi, 0.1, 0.05, 0.12, 0.18, 0.14, -0.01, 0.5, 0.8, &unwrapped[0], &unwrapped[1],
                 &unwrapped[2], &status2);
  EXPECT_EQ(status1, RiseSetFound);
  EXPECT_EQ(status2, RiseSetFound);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(wrapped[i], unwrapped[i]) << i;
  // The transit's hour angle on the continuous track is zero, within the
  // 1e-5 day (6.3e-5 radians) the iteration leaves.
  const double m = wrapped[1] / TwoPi;
  const double alpha = Interpolate3(6.2 - TwoPi, 0.05, 0.18, m);
  EXPECT_NEAR(Difference(MeanSiderealTime(T0) + 6.3003880925919908 * m - 0.5, alpha), 0.0, 6.3e-5);
}

TEST(RiseTransitSet, CircumpolarAndNeverRisingBodies) {
  // Latitude 60 N: a declination of 70 degrees stays above the horizon, -70
  // degrees below it.  Rise and set keep their first estimates, half a day
  // around the transit's (circumpolar) or on it (never rising).
  const double T0 = JulianCenturies(2460544.5);
  const double theta0 = MeanSiderealTime(T0);
  const double phi = 60.0 * RadiansPerDegree;
  const double alpha = 2.0, L = 0.3;
  double first = (alpha + L - theta0) / TwoPi;
  first -= std::floor(first);
  for (const double declination : {70.0, -70.0}) {
    const double delta = declination * RadiansPerDegree;
    double rise = 0.0, transit = 0.0, set = 0.0;
    int status = -1;
    RiseTransitSet(T0, alpha - 0.01, delta, alpha, delta, alpha + 0.01, delta, 0.0, L, phi, &rise, &transit,
                   &set, &status);
    // The transit is refined: its hour angle is zero (within 6.3e-5
    // radians, as above).
    const double m = transit / TwoPi;
    EXPECT_NEAR(Difference(theta0 + 6.3003880925919908 * m - L, alpha + 0.01 * m), 0.0, 6.3e-5);
    if (declination > 0.0) {
      EXPECT_EQ(status, RiseSetAlwaysAbove);
      EXPECT_NEAR(rise / TwoPi, first + (first < 0.5 ? 0.5 : -0.5), 1e-12);
      EXPECT_NEAR(set / TwoPi, first + (first < 0.5 ? 0.5 : -0.5), 1e-12);
    } else {
      EXPECT_EQ(status, RiseSetAlwaysBelow);
      EXPECT_NEAR(rise / TwoPi, first, 1e-12);
      EXPECT_NEAR(set / TwoPi, first, 1e-12);
    }
  }
}

TEST(RiseTransitSet, NoConvergenceLeavesTheTimesAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double T0 = JulianCenturies(2460544.5);
  struct Inputs {
    const char* name;
    double alpha, delta;
  };
  for (const Inputs& in : {Inputs{"NaN declination", 1.0, nan}, Inputs{"NaN right ascension", nan, 0.2}}) {
    double rise = -7.0, transit = -8.0, set = -9.0;
    int status = -1;
    RiseTransitSet(T0, in.alpha, in.delta, in.alpha, in.delta, in.alpha, in.delta, 0.0, 0.3, 0.8, &rise,
                   &transit, &set, &status);
    EXPECT_EQ(status, RiseSetNoConvergence) << in.name;
    EXPECT_EQ(rise, -7.0) << in.name;
    EXPECT_EQ(transit, -8.0) << in.name;
    EXPECT_EQ(set, -9.0) << in.name;
  }
}

// Rising, transit and setting of the Sun and the Moon from the positions of
// this module against PyEphem 4.1.4 (python3-ephem of Debian 12), computed
// once with pressure 0 (no refraction) and elevation 0:
//   o = ephem.Observer(); o.lon, o.lat = '150', '-33.9'
//   o.elevation = 0; o.pressure = 0; o.date = '2024/8/22'
//   Moon: o.horizon = '-0:34'; upper limb (the default)
//   Sun:  o.horizon = -0.0145 (radians); use_center=True
//   o.next_rising(body, start=o.date), o.next_transit(...), o.next_setting(...)
// next_rising raising AlwaysUpError or NeverUpError gives status 1 or 2.
// The positions here are the geocentric ones at 0h TT (UT + 66 s) of the
// three days, nutation in longitude added, obliquity eps0 + delta eps; the
// Moon's h0 is MoonStandardAltitude of its parallax on the day.
struct SkyEventsCase {
  std::string name;
  bool moon;
  double eastLongitude, latitude;  // degrees
  int year, month, day;
  int status;
  double rise, transit, set;  // UT hours; rise and set unused unless status 0
  double toleranceMinutes;
};

class SkyEventsTest : public testing::TestWithParam<SkyEventsCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(earth_.loaded()); }
  LoadedEarthSeries earth_;
};

TEST_P(SkyEventsTest, AgreeWithPyEphem) {
  const SkyEventsCase& c = GetParam();
  const double jd0 = JulianDay(c.year, c.month, c.day);
  double alpha[3], delta[3], distance = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double T = JulianCenturies(jd0 + (k - 1) + 66.0 / 86400.0);
    EclipticPosition p{};
    if (c.moon) {
      MoonPosition(T, &p);
    } else {
      SunGeometric(T, 3, &p);
    }
    double deltaPsi = 0.0, deltaEpsilon = 0.0;
    Nutation(T, &deltaPsi, &deltaEpsilon);
    EclipticToEquatorial(p.Longitude + deltaPsi, p.Latitude, MeanObliquity(T) + deltaEpsilon, &alpha[k],
                         &delta[k]);
    if (k == 1) distance = p.Distance;
  }
  const double h0 = c.moon ? MoonStandardAltitude(std::asin(6378.14 / distance)) : -0.0145;
  double rise = 0.0, transit = 0.0, set = 0.0;
  int status = -1;
  RiseTransitSet(JulianCenturies(jd0), alpha[0], delta[0], alpha[1], delta[1], alpha[2], delta[2], h0,
                 -c.eastLongitude * RadiansPerDegree, c.latitude * RadiansPerDegree, &rise, &transit, &set,
                 &status);
  ASSERT_EQ(status, c.status);
  const double tolerance = c.toleranceMinutes / 60.0;
  EXPECT_NEAR(transit * HoursPerRadian, c.transit, tolerance);
  if (c.status == RiseSetFound) {
    EXPECT_NEAR(rise * HoursPerRadian, c.rise, tolerance);
    EXPECT_NEAR(set * HoursPerRadian, c.set, tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sites, SkyEventsTest,
    testing::Values(SkyEventsCase{"MoonSydney", true, 150.0, -33.9, 2024, 8, 22, RiseSetFound,
                                  Hms(10, 29, 36), Hms(16, 33, 26), Hms(22, 27, 29), 1.0},
                    SkyEventsCase{"MoonHawaii", true, -155.5, 19.8, 2024, 10, 12, RiseSetFound, Hms(0, 6, 12),
                                  Hms(5, 41, 29), Hms(11, 20, 11), 1.0},
                    SkyEventsCase{"SunSydney", false, 150.0, -33.9, 2024, 8, 22, RiseSetFound,
                                  Hms(20, 29, 42), Hms(2, 2, 52), Hms(7, 35, 17), 0.5},
                    SkyEventsCase{"SunHawaii", false, -155.5, 19.8, 2024, 10, 12, RiseSetFound,
                                  Hms(16, 16, 0), Hms(22, 8, 15), Hms(4, 1, 2), 0.5},
                    SkyEventsCase{"SunGreenwichEquinox", false, 0.0, 51.5, 2024, 3, 20, RiseSetFound,
                                  Hms(6, 1, 49), Hms(12, 7, 18), Hms(18, 13, 48), 0.5},
                    SkyEventsCase{"SunMidnightSun", false, 18.95, 69.65, 2024, 6, 21, RiseSetAlwaysAbove, 0.0,
                                  Hms(10, 46, 7), 0.0, 0.5},
                    SkyEventsCase{"SunPolarNight", false, 18.95, 69.65, 2024, 12, 21, RiseSetAlwaysBelow, 0.0,
                                  Hms(10, 42, 28), 0.0, 0.5}),
    CaseName());

// Every day of 2026 at 64 N 14.4 E, the Moon's positions of this module as
// above: each rising and setting given (status 0) lies where the track of
// the three positions given reaches h0, at the time given.  A day without a
// rising or setting of its own (about one in 28; 2026-05-02 is one) gives
// the iteration's crossing of another day outside [0, 2 pi], not moved by a
// whole day into this day, where the Moon is nowhere near h0.  Whether such
// a crossing, or one the iteration reached going the wrong way, is an event
// the caller wants is the caller's to judge.
TEST(RiseTransitSet, MoonCrossingsAreNotMovedByWholeDays) {
  const double phi = 64.0 * RadiansPerDegree, east = 14.4 * RadiansPerDegree;
  int outside = 0;
  for (int day = 0; day < 365; ++day) {
    const double jd0 = JulianDay(2026, 1, 1.0 + day);
    double alpha[3], delta[3], distance = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double T = JulianCenturies(jd0 + (k - 1) + 66.0 / 86400.0);
      EclipticPosition p{};
      MoonPosition(T, &p);
      double deltaPsi = 0.0, deltaEpsilon = 0.0;
      Nutation(T, &deltaPsi, &deltaEpsilon);
      EclipticToEquatorial(p.Longitude + deltaPsi, p.Latitude, MeanObliquity(T) + deltaEpsilon, &alpha[k],
                           &delta[k]);
      if (k == 1) distance = p.Distance;
    }
    const double h0 = MoonStandardAltitude(std::asin(6378.14 / distance));
    double rise = 0.0, transit = 0.0, set = 0.0;
    int status = -1;
    RiseTransitSet(JulianCenturies(jd0), alpha[0], delta[0], alpha[1], delta[1], alpha[2], delta[2], h0,
                   -east, phi, &rise, &transit, &set, &status);
    if (status != RiseSetFound) continue;
    for (const double event : {rise, set}) {
      const double m = event / TwoPi;
      const double a = Interpolate3(alpha[1] + Difference(alpha[0], alpha[1]), alpha[1],
                                    alpha[1] + Difference(alpha[2], alpha[1]), m);
      double azimuth = 0.0, h = 0.0;
      EquatorialToHorizontal(a, Interpolate3(delta[0], delta[1], delta[2], m),
                             MeanSiderealTime(JulianCenturies(jd0)) + 6.3003880925919908 * m + east, phi,
                             &azimuth, &h);
      // The last step of at most 0.0002 day moves the Moon's altitude by
      // less than 0.02 degrees.
      EXPECT_NEAR(h, h0, 0.02 * RadiansPerDegree) << "2026 day " << day + 1 << " at " << m;
      if (m < 0.0 || m > 1.0) ++outside;
    }
  }
  EXPECT_GT(outside, 0);  // the days without one of their own were met
}

}  // namespace
