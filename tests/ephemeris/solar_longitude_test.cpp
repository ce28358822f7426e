#include "ephemeris/solar_longitude.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/case_name.h"

namespace {

// The Sun's geometric longitude, mean ecliptic and equinox of J2000.0, by
// liberfa 2.0.0: eraEpv00's heliocentric Earth negated and rotated by
// eraEcm06(2451545.0, 0); degrees.
double ErfaSolarLongitude(double jd) {
  double pvh[2][3], pvb[2][3], sun[3], rm[3][3], v[3];
  eraEpv00(jd, 0.0, pvh, pvb);
  eraSxp(-1.0, pvh[0], sun);
  eraEcm06(2451545.0, 0.0, rm);
  eraRxp(rm, sun, v);
  double longitude = 0.0, latitude = 0.0;
  eraC2s(v, &longitude, &latitude);
  return eraAnp(longitude) * ERFA_DR2D;
}

// Degrees a - b in (-180, 180].
double Difference(double a, double b) { return std::remainder(a - b, 360.0); }

struct SolarLongitudeCase {
  std::string name;
  int year, month, day, hour, minute, second;
  double expected;  // degrees
};

class SolarLongitudeTest : public testing::TestWithParam<SolarLongitudeCase> {};

TEST_P(SolarLongitudeTest, AgreesWithErfa) {
  const SolarLongitudeCase& c = GetParam();
  EXPECT_NEAR(SolarLongitude(c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected, 0.001);
}

// Expected values: ErfaSolarLongitude at the Julian day of the UT instant
// plus 66 s.  The equinox of 2021 gives 359.7136, not 0: the longitude is
// referred to the equinox of J2000.0.
INSTANTIATE_TEST_SUITE_P(Instants, SolarLongitudeTest,
                         testing::Values(SolarLongitudeCase{"J2000", 2000, 1, 1, 12, 0, 0, 280.3786},
                                         SolarLongitudeCase{"Perseids2021", 2021, 8, 12, 12, 0, 0, 139.7084},
                                         SolarLongitudeCase{"Geminids2021", 2021, 12, 14, 0, 0, 0, 261.9037},
                                         SolarLongitudeCase{"Equinox2021", 2021, 3, 20, 9, 37, 0, 359.7136}),
                         CaseName());

TEST(SolarLongitude, AgreesWithErfaFrom1900To2100) {
  double worst = 0.0;
  for (int year = 1900; year <= 2100; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int day = 1 + (year * 7 + month * 3) % 28;
      const int hour = (year + month * 5) % 24;
      double djm0 = 0.0, djm = 0.0;
      ASSERT_EQ(eraCal2jd(year, month, day, &djm0, &djm), 0);
      const double lambda = SolarLongitude(year, month, day, hour, 17, 3);
      const double reference =
          ErfaSolarLongitude(djm0 + djm + hour / 24.0 + 17.0 / 1440.0 + (3.0 + 66.0) / 86400.0);
      worst = std::max(worst, std::abs(Difference(lambda, reference)));
    }
  }
  RecordProperty("worst_degrees", std::to_string(worst));
  EXPECT_LT(worst, 0.001);
}

TEST(SolarLongitude, StaysInsideTheCircleAcrossTheEquinox) {
  // The longitude passes 0 on 2021 March 20 between 16h and 17h UT; every
  // second of those hours gives a value in [0, 360).
  double below = 0.0, above = 360.0;
  for (int hour = 16; hour <= 17; ++hour) {
    for (int second = 0; second < 3600; ++second) {
      const double lambda = SolarLongitude(2021, 3, 20, hour, second / 60, second % 60);
      ASSERT_GE(lambda, 0.0);
      ASSERT_LT(lambda, 360.0);
      if (lambda > 180.0) below = std::max(below, lambda);
      if (lambda < 180.0) above = std::min(above, lambda);
    }
  }
  // Both sides of the equinox were seen, within a second's motion of it.
  EXPECT_GT(below, 360.0 - 2e-5);
  EXPECT_LT(above, 2e-5);
}

}  // namespace
