#include "ephemeris/radiant_visibility.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "support/case_name.h"

namespace {

using Visibility = std::array<float, VisibilityLatitudes>;

Visibility Compute(float from, float to, float ra, float de, float velocity) {
  Visibility v;
  v.fill(-1.0F);
  ComputeRadiantVisibility(from, to, ra, de, velocity, v.data());
  return v;
}

// Element of a latitude in degrees.
std::size_t At(int latitude) { return static_cast<std::size_t>(90 - latitude); }

// At the north pole around the winter solstice the Sun stays at about -23
// degrees and a radiant at Dec 60 at altitude 60 all day.  Zenith
// attraction at 60 km/s: k = sqrt(3475)/60 = 0.982485, w = 15 deg, N = 15 -
// asin(k sin 15) = 0.26862, so the mean is sin 60.26862 = 0.86837.  South of
// -60 the radiant never rises: 0.
TEST(RadiantVisibilityTest, PoleInWinterSeesTheSineOfTheApparentAltitude) {
  const Visibility v = Compute(270.0F, 270.0F, 0.0F, 60.0F, 60.0F);
  EXPECT_NEAR(v[At(90)], 0.86837, 1e-4);
  for (int latitude = -60; latitude >= -90; --latitude) EXPECT_EQ(v[At(latitude)], 0.0F) << latitude;
}

TEST(RadiantVisibilityTest, PoleInSummerHasNoDarkHours) {
  const Visibility v = Compute(90.0F, 90.0F, 0.0F, 60.0F, 60.0F);
  EXPECT_EQ(v[At(90)], 0.0F);
}

// tests/data/visibility_reference.py (PyEphem 4.1.4: the Sun's J2000
// longitude and altitude and the radiant's altitude every 2 minutes over
// the same whole days of solar longitude in 2021, at longitude 0): 0.6778 at
// +50, 0.1706 at the equator, 0.0104 at -30.
TEST(RadiantVisibilityTest, AgreesWithAnIndependentEphemeris) {
  const Visibility v = Compute(139.0F, 141.0F, 48.0F, 58.0F, 60.0F);
  EXPECT_NEAR(v[At(50)], 0.6778, 0.03);
  EXPECT_NEAR(v[At(0)], 0.1706, 0.03);
  EXPECT_NEAR(v[At(-30)], 0.0104, 0.03);
}

// Off the pole the radiant's altitude changes with the hour of the day, so
// the mean depends on how much of the day is averaged: always whole
// sidereal days, at least one.  North of 77 degrees at the winter solstice
// the Sun stays below -10 degrees (at most 90 - 78 - 23.44 = -11.4 at +78),
// so every step counts and the mean over any whole number of days is the
// mean over one turn of the sky.  tests/data/visibility_reference.py
// (daily_mean_in_polar_night, the hour angle integrated in 200000 steps)
// gives, for Dec 30 at 60 km/s: 0.49797 at +78, 0.50124 at +80, 0.50684
// at +85.  The routine samples a day at 99 instants (within 0.001 of the
// integral).  For a radiant at RA 135 degrees a single instant would be off
// by more than 0.05, a day and a half (1.5 degrees of solar longitude not
// rounded to 2 days) by more than 0.02.
struct PeriodCase {
  std::string name;
  float from, to;
};

class RadiantVisibilityPeriodTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(RadiantVisibilityPeriodTest, OffThePoleAveragesWholeSiderealDays) {
  const Visibility v = Compute(GetParam().from, GetParam().to, 135.0F, 30.0F, 60.0F);
  EXPECT_NEAR(v[At(78)], 0.49797, 0.002);
  EXPECT_NEAR(v[At(80)], 0.50124, 0.002);
  EXPECT_NEAR(v[At(85)], 0.50684, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Periods, RadiantVisibilityPeriodTest,
                         testing::Values(PeriodCase{"OneInstantBecomesOneDay", 270.0F, 270.0F},
                                         PeriodCase{"ADayAndAHalfRoundsToTwoDays", 270.0F, 271.5F}),
                         CaseName());

struct LongitudeCase {
  std::string name;
  float from, to;
};

class RadiantVisibilityLongitudeTest : public testing::TestWithParam<LongitudeCase> {};

TEST_P(RadiantVisibilityLongitudeTest, LongitudesAreTakenModulo360) {
  const LongitudeCase& c = GetParam();
  const Visibility expected = Compute(139.0F, 141.0F, 48.0F, 58.0F, 60.0F);
  const Visibility v = Compute(c.from, c.to, 48.0F, 58.0F, 60.0F);
  for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], expected[k], 1e-4) << k;
}

INSTANTIATE_TEST_SUITE_P(Periods, RadiantVisibilityLongitudeTest,
                         testing::Values(LongitudeCase{"OneTurnMore", 499.0F, 501.0F},
                                         LongitudeCase{"OneTurnLess", -221.0F, -219.0F},
                                         LongitudeCase{"EndsInDifferentTurns", 139.0F, 501.0F}),
                         CaseName());

struct NonFiniteCase {
  std::string name;
  float from, to;
};

class RadiantVisibilityNonFiniteTest : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(RadiantVisibilityNonFiniteTest, GivesZeroEverywhere) {
  const Visibility v = Compute(GetParam().from, GetParam().to, 0.0F, 60.0F, 60.0F);
  for (std::size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k], 0.0F) << k;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Longitudes, RadiantVisibilityNonFiniteTest,
                         testing::Values(NonFiniteCase{"FromNaN", kNaN, 270.0F},
                                         NonFiniteCase{"ToInfinite", 270.0F, kInf},
                                         NonFiniteCase{"FromMinusInfinite", -kInf, 270.0F}),
                         CaseName());

}  // namespace
