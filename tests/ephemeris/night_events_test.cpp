#include "ephemeris/night_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/globals.h"
#include "support/case_name.h"

// Expected events: tests/data/night_reference.py (PyEphem 4.1.4, pressure 0,
// sea level; the Sun's centre at -0.8308 degrees and at the limit, the
// Moon's upper limb at -0:34; the Moon's culmination altitude geocentric,
// 90 + dec - latitude; the events nearest the middle of the window).

namespace {

constexpr double kMinute = 1.0 / 1440.0;

// Day number of a day of the month and a UT time.
double At(int day, int hour, int minute, int second = 0) {
  return day + (hour + minute / 60.0 + second / 3600.0) / 24.0;
}

struct Outputs {
  int result;
  double moonRise, moonSet, moonTransit, culmination, approachTime, approachDistance, phase;
  double sunRise, sunSet, dusk, dawn, solarAltitude;
};

Outputs Compute(int year, int month, double start, double end, double latitude, double longitude,
                double centreRa = 0.0, double centreDec = 0.0, double approachTime = -55.0) {
  Outputs o{};
  o.approachTime = approachTime;
  o.result =
      ComputeNightEvents(year, month, start, end, -12, longitude, latitude, centreRa, centreDec, &o.moonRise,
                         &o.moonSet, &o.moonTransit, &o.culmination, &o.approachTime, &o.approachDistance,
                         &o.phase, &o.sunRise, &o.sunSet, &o.dusk, &o.dawn, &o.solarAltitude);
  return o;
}

class NightEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    std::snprintf(DataDirectory, sizeof DataDirectory, "%s", KESTRIX_PLANET_SERIES_DIR);
  }
  void TearDown() override { ResetSharedSettings(); }
};

struct NightCase {
  std::string name;
  int year, month;
  double start, end, latitude, longitude;
  double moonRise, moonSet, moonTransit, culmination, phase;
  double sunRise, sunSet, dusk, dawn;
};

class NightEventsAgainstPyEphemTest : public NightEventsTest,
                                      public testing::WithParamInterface<NightCase> {};

TEST_P(NightEventsAgainstPyEphemTest, EventsAgree) {
  const NightCase& c = GetParam();
  const Outputs o = Compute(c.year, c.month, c.start, c.end, c.latitude, c.longitude);
  ASSERT_EQ(o.result, 1);
  EXPECT_NEAR(o.moonRise, c.moonRise, 2 * kMinute);
  EXPECT_NEAR(o.moonSet, c.moonSet, 2 * kMinute);
  EXPECT_NEAR(o.moonTransit, c.moonTransit, 2 * kMinute);
  EXPECT_NEAR(o.culmination, c.culmination, 0.1);
  EXPECT_NEAR(o.phase, c.phase, 0.005);
  EXPECT_NEAR(o.sunRise, c.sunRise, kMinute);
  EXPECT_NEAR(o.sunSet, c.sunSet, kMinute);
  EXPECT_NEAR(o.dusk, c.dusk, kMinute);
  EXPECT_NEAR(o.dawn, c.dawn, kMinute);
}

INSTANTIATE_TEST_SUITE_P(
    Nights, NightEventsAgainstPyEphemTest,
    testing::Values(
        // 50N 10E, 2021-08-12 20:00 for 7 h: the Moon set before the middle
        // and rises after it.
        NightCase{"August", 2021, 8, At(12, 20, 0), At(13, 3, 0), 50.0, 10.0, At(13, 9, 42, 35),
                  At(12, 20, 42, 42), At(12, 14, 40, 46), 39.68, 0.2179, At(13, 4, 6, 52), At(12, 18, 43, 37),
                  At(12, 20, 6, 17), At(13, 2, 44, 10)},
        // 2021-12-13 17:00 for 13 h.
        NightCase{"December", 2021, 12, At(13, 17, 0), At(14, 6, 0), 50.0, 10.0, At(13, 12, 48, 34),
                  At(14, 2, 8, 29), At(13, 19, 21, 12), 46.11, 0.7771, At(14, 7, 11, 12), At(13, 15, 18, 1),
                  At(13, 16, 37, 49), At(14, 5, 51, 19)},
        // 33.9S 151.2E, 2021-05-05 09:00 for 10 h: a waning Moon.
        NightCase{"Sydney", 2021, 5, At(5, 9, 0), At(5, 19, 0), -33.9, 151.2, At(5, 15, 5, 7),
                  At(5, 4, 5, 44), At(5, 21, 55, 8), 68.59, -0.3229, At(5, 20, 33, 31), At(5, 7, 10, 41),
                  At(5, 8, 6, 32), At(5, 19, 37, 34)}),
    CaseName());

// The field's centre set on the Moon's geocentric position at 20:20 (PyEphem
// g_ra, g_dec): at the middle of the window its right ascension is
// 16.135046 h.  The engine estimates the instant at which the centre's right
// ascension meets the Moon's twice, without iterating further: the reference
// script's same estimate is 20:19:03 at 0.0983 degrees (the true closest
// approach, 0.0096 at 20:19:30, is not what the engine finds).
TEST_F(NightEventsTest, ApproachOfTheMoonToTheFieldsCentre) {
  const Outputs o = Compute(2021, 8, At(12, 20, 0), At(13, 3, 0), 50.0, 10.0, 16.135046, -1.735986);
  ASSERT_EQ(o.result, 1);
  EXPECT_NEAR(o.approachDistance, 0.0983, 0.015);
  EXPECT_NEAR(o.approachTime, At(12, 20, 19, 3), 0.5 * kMinute);
}

// 2021-04-13 16:00 for 14 h: the Moon sets at 19:40 and rises again at
// 05:38 before the window ends, so it is up over [start, set] and [rise,
// end].  The field on the Moon of 05:50 (centre 20.213434 h at the middle):
// the approach lies in the second span, 0.2453 degrees at 05:50:07 (reference
// script), not at the end of the first one, 137.2 degrees away at the set
// (the same script's model at 19:40:52).
TEST_F(NightEventsTest, MoonThatSetsAndRisesAgainIsSearchedInBothSpans) {
  const Outputs o = Compute(2021, 4, At(13, 16, 0), At(14, 6, 0), 50.0, 10.0, 20.213434, 15.163672);
  ASSERT_EQ(o.result, 1);
  EXPECT_GT(o.moonRise, o.moonSet);
  EXPECT_LT(o.moonRise, At(14, 6, 0));
  EXPECT_NEAR(o.approachDistance, 0.2453, 0.015);
  EXPECT_NEAR(o.approachTime, At(14, 5, 50, 7), 0.5 * kMinute);
}

struct MoonlessCase {
  std::string name;
  double latitude;
  int month, day;
  double events;       // moon rise, set and transit
  bool noCulmination;  // the culmination altitude is -100.0 too
};

class NightEventsMoonlessTest : public NightEventsTest, public testing::WithParamInterface<MoonlessCase> {};

// Without rising and setting on the day of the middle the Moon has no
// approach: distance -1.0, the approach time keeps its value.
TEST_P(NightEventsMoonlessTest, NoApproachWithoutTheMoonsEvents) {
  const MoonlessCase& c = GetParam();
  const Outputs o =
      Compute(2021, c.month, At(c.day, 20, 0), At(c.day + 1, 3, 0), c.latitude, 10.0, 5.0, 0.0, -55.0);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.moonRise, c.events);
  EXPECT_EQ(o.moonSet, c.events);
  EXPECT_EQ(o.moonTransit, c.events);
  if (c.noCulmination) {
    EXPECT_EQ(o.culmination, EventNotFound);
  }
  EXPECT_EQ(o.approachDistance, EventAlwaysBelow);
  EXPECT_EQ(o.approachTime, -55.0);
}

INSTANTIATE_TEST_SUITE_P(Nights, NightEventsMoonlessTest,
                         testing::Values(
                             // 75N, 2021-01-10: the Moon stays below the horizon all day (PyEphem:
                             // its highest topocentric altitude that day is -7.7 degrees).
                             MoonlessCase{"BelowTheHorizonAllDay", 75.0, 1, 10, EventAlwaysBelow, false},
                             // 64N, 2021-10-26: the Moon near declination +27 grazes the horizon
                             // at its lower culmination (PyEphem: between 51.6 and -1.25 degrees
                             // over the 36 hours from noon), and the rising and setting iteration
                             // does not converge: no transit, no culmination.
                             MoonlessCase{"IterationWithoutConvergence", 64.0, 10, 26, EventNotFound, true}),
                         CaseName());

TEST_F(NightEventsTest, MissingSeriesWritesNothing) {
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", "/nonexistent-kestrix-directory");
  testing::internal::CaptureStdout();
  const Outputs o = Compute(2021, 8, At(12, 20, 0), At(13, 3, 0), 50.0, 10.0, 5.0, 0.0, -55.0);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(output, "\nERROR: Could not open ephemeris index file 'Planets.NDX' for read!\n");
  EXPECT_EQ(o.approachTime, -55.0);
  EXPECT_EQ(o.moonRise, 0.0);
  EXPECT_EQ(o.dawn, 0.0);
}

}  // namespace
