#include "ephemeris/night_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/nutation.h"
#include "ephemeris/planet_series.h"
#include "ephemeris/sun_moon.h"
#include "support/bounded_call.h"
#include "support/case_name.h"
#include "support/test_data.h"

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

Outputs ComputeWithLimit(int year, int month, double start, double end, double latitude, double longitude,
                         int limit, double centreRa = 0.0, double centreDec = 0.0,
                         double approachTime = -55.0) {
  Outputs o{};
  o.approachTime = approachTime;
  o.result = ComputeNightEvents(year, month, start, end, limit, longitude, latitude, centreRa, centreDec,
                                &o.moonRise, &o.moonSet, &o.moonTransit, &o.culmination, &o.approachTime,
                                &o.approachDistance, &o.phase, &o.sunRise, &o.sunSet, &o.dusk, &o.dawn,
                                &o.solarAltitude);
  return o;
}

Outputs Compute(int year, int month, double start, double end, double latitude, double longitude,
                double centreRa = 0.0, double centreDec = 0.0, double approachTime = -55.0) {
  return ComputeWithLimit(year, month, start, end, latitude, longitude, -12, centreRa, centreDec,
                          approachTime);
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
                  At(5, 8, 6, 32), At(5, 19, 37, 34)},
        // 70S 60W, 2025-06-21 20:00 for 12 h, in the polar night: the Moon
        // rises 09:42:56 and sets 14:14:12 on the 21st; the transit of that
        // pass is 12:11:03 at a geocentric 3.10 (pass_transit()), not the
        // one nearer the middle at 13:07 on the 22nd, when the Moon stays
        // below the horizon (-2.30).
        NightCase{"MoonCulminatingBetweenItsRisingAndSetting", 2025, 6, At(21, 20, 0), At(22, 8, 0), -70.0,
                  -60.0, At(21, 9, 42, 56), At(21, 14, 14, 12), At(21, 12, 11, 3), 3.10, -0.1553,
                  EventAlwaysBelow, EventAlwaysBelow, At(21, 19, 54, 17), At(22, 12, 9, 39)}),
    CaseName());

// Windows at high latitudes whose events lie on either side of 0h UT, or
// where a body crosses its altitude on a day that the declination at 0h
// judged wholly above or below it.  Every expected time is PyEphem's
// (tests/data/night_reference.py, crossings()); each of the six events is
// the one of the night the window lies in: the Moon's rising and setting
// nearest the middle, dusk and dawn bounding the span below the limit that
// holds the middle (or, with the middle in daylight, the nearest such span),
// the Sun's setting before that dusk and its rising after that dawn.
struct CrossingCase {
  std::string name;
  int year, month;
  double start, end, latitude, longitude;
  int limit;
  double moonRise, moonSet, sunRise, sunSet, dusk, dawn;
};

class NightEventsCrossingTest : public NightEventsTest, public testing::WithParamInterface<CrossingCase> {};

TEST_P(NightEventsCrossingTest, EventsOfTheWindowsOwnNight) {
  const CrossingCase& c = GetParam();
  const Outputs o = ComputeWithLimit(c.year, c.month, c.start, c.end, c.latitude, c.longitude, c.limit);
  ASSERT_EQ(o.result, 1);
  const std::pair<double, double> events[] = {{o.moonRise, c.moonRise}, {o.moonSet, c.moonSet},
                                              {o.sunRise, c.sunRise},   {o.sunSet, c.sunSet},
                                              {o.dusk, c.dusk},         {o.dawn, c.dawn}};
  const char* const names[] = {"moon rise", "moon set", "sun rise", "sun set", "dusk", "dawn"};
  for (int k = 0; k < 6; ++k) {
    const auto [engine, expected] = events[k];
    // A sentinel exactly; a time within 2 minutes (3 for the Moon).
    const double tolerance = expected > 99.0 || expected < 0.0 ? 0.0 : (k < 2 ? 3.0 : 2.0) * kMinute;
    EXPECT_NEAR(engine, expected, tolerance) << names[k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    HighLatitudes, NightEventsCrossingTest,
    testing::Values(
        // 63.68N 57.59W, 2002-04-09 01:15 for 4 h, limit -12: the Sun sets
        // on the 8th at 23:00:57, before 0h UT, and sinks below -12 at
        // 01:01:58 on the 9th; -12 again at 06:41:02, it rises at 08:41:52.
        // The Moon set 17:06:38 on the 8th and rises 09:21:42.
        CrossingCase{"DuskAfterMidnightOfASunsetBefore", 2002, 4, At(9, 1, 15), At(9, 5, 15), 63.68, -57.59,
                     -12, At(9, 9, 21, 42), At(8, 17, 6, 38), At(9, 8, 41, 52), At(8, 23, 0, 57),
                     At(9, 1, 1, 58), At(9, 6, 41, 2)},
        // 66N 20E, 2023-06-21 18:00 for 8 h, limit -6: the Sun stays above
        // the horizon; the Moon, judged above all day on the 22nd, sets at
        // 23:59:32 and rises again at 03:56:41 (its upper limb at -3.2
        // degrees at 02:00).
        CrossingCase{"MoonDippingBelowOnADayJudgedAbove", 2023, 6, At(21, 18, 0), At(22, 2, 0), 66.0, 20.0,
                     -6, At(22, 3, 56, 41), At(21, 23, 59, 32), EventAlwaysAbove, EventAlwaysAbove,
                     EventAlwaysAbove, EventAlwaysAbove},
        // 64.85N 53.24W, 2006-03-10 03:30 for 10 h: the Moon sets at
        // 11:40:26 and rises at 13:51:14.  The middle, 08:30, lies just
        // after dawn (08:24:26) in daylight: the night before, -12 from
        // 23:00:55 on the 9th, sun set 21:14:33, sun rise 10:10:21.
        CrossingCase{"MoonSettingInsideTheWindow", 2006, 3, At(10, 3, 30), At(10, 13, 30), 64.85, -53.24, -12,
                     At(10, 13, 51, 14), At(10, 11, 40, 26), At(10, 10, 10, 21), At(9, 21, 14, 33),
                     At(9, 23, 0, 55), At(10, 8, 24, 26)},
        // 64N 10E, 2021-12-21 20:00 for 7 h: the Moon sets at 12:07:38 and
        // rises again at 14:23:13 around its lower culmination, where the
        // day's iteration of rising and setting does not converge.  -12
        // degrees from 15:50:53 to 06:45:53, the Sun below the horizon from
        // 13:24:04 to 09:12:40.
        CrossingCase{"MoonAroundItsLowerCulmination", 2021, 12, At(21, 20, 0), At(22, 3, 0), 64.0, 10.0, -12,
                     At(21, 14, 23, 13), At(21, 12, 7, 38), At(22, 9, 12, 40), At(21, 13, 24, 4),
                     At(21, 15, 50, 53), At(22, 6, 45, 53)},
        // 69.65N 18.95E, 2021-12-10 02:00 for 11.5 h, limit -6: in the polar
        // night the Sun comes above -6 from 08:15:15 to 12:58:28 only; the
        // middle, 07:45, lies in the dark span from 12:59:53 on the 9th, and
        // the window runs past its dawn into the next dusk.  The Sun does not
        // rise; the Moon rises 12:47:14 and sets 20:49:03.
        CrossingCase{"PolarDarkSpanWithTheMiddleNearDawn", 2021, 12, At(10, 2, 0), At(10, 13, 30), 69.65,
                     18.95, -6, At(10, 12, 47, 14), At(10, 20, 49, 3), EventAlwaysBelow, EventAlwaysBelow,
                     At(9, 12, 59, 53), At(10, 8, 15, 15)},
        // 63.05S 11.46E, 2017-02-25 20:45 for 14 h, limit -18: the Sun
        // dips below -18 from 22:58:30 to 23:56:40 only (-18.22 at 23:27);
        // it set at 18:45:54 and rises at 04:09:31.  The Moon set 18:23:34
        // and rises 03:38:33.
        CrossingCase{"ShortDarkSpanOnADayJudgedAbove", 2017, 2, At(25, 20, 45), At(26, 10, 45), -63.05, 11.46,
                     -18, At(26, 3, 38, 33), At(25, 18, 23, 34), At(26, 4, 9, 31), At(25, 18, 45, 54),
                     At(25, 22, 58, 30), At(25, 23, 56, 40)},
        // 69.251S 19.850W, limit -18, the window 2027-07-15 07:04:45 to
        // 14:32:48 around local noon, counted from May (day 76 is 15 July):
        // the first sun rise after the polar night is inside it, 13:04:58,
        // and its sun set is the last before it, 28 May 13:39:54, found by
        // widening the search backwards day by day (long_night()).  Dusk
        // 19:00:31 on the 14th, dawn 07:49:17; the Moon stays up through the
        // window.
        CrossingCase{"PolarNightEndsAroundLocalNoon", 2027, 5, 76.294963, 76.606108, -69.251, -19.850, -18,
                     EventAlwaysAbove, EventAlwaysAbove, At(76, 13, 4, 58), At(28, 13, 39, 54),
                     At(75, 19, 0, 31), At(76, 7, 49, 17)},
        // The same site, 2027-05-28 12:00 for 3 h: the last sun set before
        // the polar night, 13:39:54, and its sun rise 48 days later, on 15
        // July at 13:04:58, found by widening the search forwards.  Dusk
        // 18:53:02, dawn 07:41:20; the Moon sets 14:42:28 and rises 00:58:32.
        CrossingCase{"PolarNightBeginsAroundLocalNoon", 2027, 5, At(28, 12, 0), At(28, 15, 0), -69.251,
                     -19.850, -18, At(29, 0, 58, 32), At(28, 14, 42, 28), At(76, 13, 4, 58),
                     At(28, 13, 39, 54), At(28, 18, 53, 2), At(29, 7, 41, 20)},
        // 49.066N 99.781E, 2023-04, day 6.216945 to 6.264597 (05:12 to 06:21),
        // limit -6: the Sun is above the limit all through.  The night
        // nearest the middle (05:46:43) is the coming one, -6 from 12:31:04
        // to 22:14:45, while the one nearest the start ended at 22:16:54 on
        // the 5th.  The Sun sets 11:58:29 and rises 22:47:16; the Moon set
        // 22:59:36 on the 5th and rises 12:11:07.
        CrossingCase{"DarkSpanOfTheMiddleNotOfTheStart", 2023, 4, 6.216945, 6.264597, 49.066, 99.781, -6,
                     At(6, 12, 11, 7), At(5, 22, 59, 36), At(6, 22, 47, 16), At(6, 11, 58, 29),
                     At(6, 12, 31, 4), At(6, 22, 14, 45)}),
    CaseName());

// 31.78N 96.51W, the windows 22:30 to 01:30 and 22:33:36 to 01:40:48 UT
// over the night of 2021-03-11/12.  PyEphem: the Moon rises 12:01:06,
// culminates 17:28:49 and sets 23:02:04 on the 11th; it does not set again
// near the middle.
TEST_F(NightEventsTest, MoonSetOfTheEveningBefore) {
  for (const auto& [start, end] : {std::pair{11.9375, 12.0625}, std::pair{11.94, 12.07}}) {
    const Outputs o = Compute(2021, 3, start, end, 31.78, -96.51);
    ASSERT_EQ(o.result, 1);
    EXPECT_NEAR(o.moonSet, At(11, 23, 2, 4), 3 * kMinute) << start;
    EXPECT_NEAR(o.moonRise, At(11, 12, 1, 6), 3 * kMinute) << start;
    EXPECT_NEAR(o.moonTransit, At(11, 17, 28, 49), 3 * kMinute) << start;
  }
}

// Windows whose middle is exactly 0h UT (18:00 for 12 h, 20:00 for 8 h,
// 21:00 for 6 h), one a week through 2021 at 50N 14.4E, against the same
// windows one second later: the same events, within 0.001 day.
TEST_F(NightEventsTest, MiddleAtMidnightAgreesWithOneSecondLater) {
  constexpr double kSecond = 1.0 / 86400.0;
  struct Shape {
    int hour;
    double hours;
  };
  constexpr int kDaysIn2021[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (const Shape shape : {Shape{18, 12.0}, Shape{20, 8.0}, Shape{21, 6.0}}) {
    for (int week = 0; week < 52; ++week) {
      // Day 1 + 7 week of the year as a day of its month.
      int month = 1, day = 1 + 7 * week;
      while (day > kDaysIn2021[month]) day -= kDaysIn2021[month++];
      const double start = day + shape.hour / 24.0, end = start + shape.hours / 24.0;
      const Outputs a = Compute(2021, month, start, end, 50.0, 14.4);
      const Outputs b = Compute(2021, month, start + kSecond, end + kSecond, 50.0, 14.4);
      ASSERT_EQ(a.result, 1);
      ASSERT_EQ(b.result, 1);
      const double pairs[][2] = {
          {a.moonRise, b.moonRise}, {a.moonSet, b.moonSet}, {a.moonTransit, b.moonTransit},
          {a.sunRise, b.sunRise},   {a.sunSet, b.sunSet},   {a.dusk, b.dusk},
          {a.dawn, b.dawn}};
      for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(pairs[k][0], pairs[k][1], 0.001)
            << "2021-" << month << ", day " << start << " for " << shape.hours << " h, event " << k;
      }
    }
  }
}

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
  double events;  // moon rise, set and transit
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
  EXPECT_EQ(o.approachDistance, EventAlwaysBelow);
  EXPECT_EQ(o.approachTime, -55.0);
}

INSTANTIATE_TEST_SUITE_P(Nights, NightEventsMoonlessTest,
                         testing::Values(
                             // 75N, 2021-01-10: the Moon stays below the horizon all day (PyEphem:
                             // its highest topocentric altitude that day is -7.7 degrees).
                             MoonlessCase{"BelowTheHorizonAllDay", 75.0, 1, 10, EventAlwaysBelow}),
                         CaseName());

TEST_F(NightEventsTest, MissingSeriesWritesNothing) {
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", "/nonexistent-kestrix-directory");
  testing::internal::CaptureStdout();
  const Outputs o = Compute(2021, 8, At(12, 20, 0), At(13, 3, 0), 50.0, 10.0, 5.0, 0.0, -55.0);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(output, "\nERROR: Could not open ephemeris index file 'planets.ndx' for read!\n");
  EXPECT_EQ(o.approachTime, -55.0);
  EXPECT_EQ(o.moonRise, 0.0);
  EXPECT_EQ(o.dawn, 0.0);
}

// The altitude of the Sun or the Moon at a day number, from this module's
// positions at that very instant (dynamical time UT + 66 s, mean equinox,
// mean sidereal time; the Sun's longitude with the nutation in longitude of
// the window's middle): what a rise, set, dusk or dawn must cross.  Needs the
// Earth's series loaded.
struct SkyModel {
  int year, month;
  double latitude, longitude;  // degrees
  double deltaPsi;

  double Altitude(bool moon, double t) const {
    const double T = JulianCenturies(JulianDay(year, month, t));
    EclipticPosition p{};
    double shift = 0.0;
    if (moon) {
      MoonPosition(T + 66.0 / 86400.0 / 36525.0, &p);
    } else {
      SunGeometric(T + 66.0 / 86400.0 / 36525.0, 3, &p);
      shift = deltaPsi;
    }
    double ra = 0.0, de = 0.0, azimuth = 0.0, altitude = 0.0;
    EclipticToEquatorial(p.Longitude + shift, p.Latitude, MeanObliquity(T), &ra, &de);
    EquatorialToHorizontal(ra, de, MeanSiderealTime(T) + longitude * RadiansPerDegree,
                           latitude * RadiansPerDegree, &azimuth, &altitude);
    return altitude * DegreesPerRadian;
  }
};

// A real crossing: the altitude at t within 0.1 degrees of h0 (degrees), and
// moving the right way over the two minutes around t.
// The sky of a window's middle (day number mid) at a site (degrees), with
// the Earth's series loaded again after the engine freed it, and the Moon's
// standard altitude there, degrees.
struct MiddleSky {
  bool loaded;  // the Earth's series loaded
  SkyModel sky;
  double moonH0;
};

MiddleSky SkyAtMiddle(int year, int month, double latitude, double longitude, double mid) {
  AllocPlanetTerms();
  const bool loaded = LoadPlanet(3) == 1;
  const double tMid = JulianCenturies(JulianDay(year, month, mid));
  double deltaPsi = 0.0, deltaEpsilon = 0.0;
  Nutation(tMid, &deltaPsi, &deltaEpsilon);
  EclipticPosition moonMid{};
  MoonPosition(tMid, &moonMid);
  return {loaded, SkyModel{year, month, latitude, longitude, deltaPsi},
          MoonStandardAltitude(std::asin(6378.14 / moonMid.Distance)) * DegreesPerRadian};
}

::testing::AssertionResult IsCrossing(const SkyModel& sky, bool moon, double t, double h0, bool rising) {
  const double h = sky.Altitude(moon, t);
  const double change = sky.Altitude(moon, t + kMinute) - sky.Altitude(moon, t - kMinute);
  if (std::fabs(h - h0) <= 0.1 && (rising ? change > 0.0 : change < 0.0)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "altitude " << h << " for " << h0 << ", change " << change;
}

struct RefusalCase {
  std::string name;
  int month;
  double start, end, longitude, latitude, centreRa, centreDec;
  std::string input;  // as the message names it
  int year = 2025;
};

class NightEventsRefusalTest : public NightEventsTest, public testing::WithParamInterface<RefusalCase> {};

// An input outside what the header admits is refused before any work: one
// message naming it, result 0, no output written.  The call runs in a child
// process, since some of these inputs kept the search going for ever.
TEST_P(NightEventsRefusalTest, RefusedBeforeAnyWork) {
  const RefusalCase& c = GetParam();
  const std::optional<std::string> outcome = CallWithin(20, [&c] {
    testing::internal::CaptureStdout();
    double o[12];
    std::fill(std::begin(o), std::end(o), 12345.0);
    const int result = ComputeNightEvents(c.year, c.month, c.start, c.end, -12, c.longitude, c.latitude,
                                          c.centreRa, c.centreDec, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
                                          &o[6], &o[7], &o[8], &o[9], &o[10], &o[11]);
    const std::string printed = testing::internal::GetCapturedStdout();
    const bool untouched = std::all_of(std::begin(o), std::end(o), [](double v) { return v == 12345.0; });
    return std::to_string(result) + (untouched ? " untouched" : " written") + printed;
  });
  ASSERT_TRUE(outcome.has_value()) << "no return within 20 s";
  EXPECT_EQ(*outcome, "0 untouched\nERROR: Invalid " + c.input + " in ComputeNightEvents.\n");
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Inputs, NightEventsRefusalTest,
    testing::Values(
        // Years whose day count would overflow an int, and the first ones
        // outside -10000 to 10000.
        RefusalCase{"YearOfTheLargestInt", 3, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "year", 2147483647},
        RefusalCase{"YearOfTheSmallestInt", 1, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "year", -2147483647 - 1},
        RefusalCase{"Year10001", 3, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "year", 10001},
        RefusalCase{"YearMinus10001", 3, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "year", -10001},
        RefusalCase{"MonthZero", 0, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "month"},
        RefusalCase{"MonthThirteen", 13, 1.8, 2.1, 10.0, 50.0, 5.0, 20.0, "month"},
        RefusalCase{"StartNotANumber", 3, kNaN, 2.1, 10.0, 50.0, 5.0, 20.0, "window start"},
        RefusalCase{"StartBelowDayNumberZero", 3, -0.5, 0.5, 10.0, 50.0, 5.0, 20.0, "window start"},
        RefusalCase{"EndNotANumber", 3, 1.8, kNaN, 10.0, 50.0, 5.0, 20.0, "window end"},
        RefusalCase{"EndBeforeStart", 3, 2.1, 1.8, 10.0, 50.0, 5.0, 20.0, "window end"},
        // Its search would run past day number 99 (99.06, 99.16).
        RefusalCase{"EndPastDayNumber99", 3, 98.5, 99.2, 10.0, 50.0, 5.0, 20.0, "window end"},
        RefusalCase{"LongitudeInfinite", 3, 1.8, 2.1, kInfinity, 50.0, 5.0, 20.0, "longitude"},
        RefusalCase{"LatitudeNotANumber", 3, 1.8, 2.1, 10.0, kNaN, 5.0, 20.0, "latitude"},
        RefusalCase{"LatitudeBeyondThePole", 3, 1.8, 2.1, 10.0, 90.5, 5.0, 20.0, "latitude"},
        RefusalCase{"CentreRaNotANumber", 3, 1.8, 2.1, 10.0, 50.0, kNaN, 20.0, "centre right ascension"},
        RefusalCase{"CentreDecInfinite", 3, 1.8, 2.1, 10.0, 50.0, 5.0, -kInfinity, "centre declination"}),
    CaseName());

struct EdgeCase {
  std::string name;
  int month;
  double start, end, latitude;
  int year = 2025;
};

class NightEventsEdgeTest : public NightEventsTest, public testing::WithParamInterface<EdgeCase> {};

// Windows at the edges of what the header admits are computed, and every
// event is a day number within [0, 99] or a sentinel, also where the search
// would run past either end (50N 10E, March 2025 but where a year is given,
// limit -12).
TEST_P(NightEventsEdgeTest, EventsAreDayNumbersOrSentinels) {
  const EdgeCase& c = GetParam();
  const Outputs o = Compute(c.year, c.month, c.start, c.end, c.latitude, 10.0);
  ASSERT_EQ(o.result, 1);
  const std::pair<const char*, double> events[] = {
      {"moon rise", o.moonRise}, {"moon set", o.moonSet}, {"moon transit", o.moonTransit},
      {"sun rise", o.sunRise},   {"sun set", o.sunSet},   {"dusk", o.dusk},
      {"dawn", o.dawn}};
  for (const auto& [name, t] : events) {
    EXPECT_TRUE((t >= 0.0 && t <= 99.0) || t == EventAlwaysAbove || t == EventAlwaysBelow ||
                t == EventNotFound)
        << name << ' ' << t;
  }
  if (o.approachDistance >= 0.0) {
    EXPECT_GE(o.approachTime, c.start);
    EXPECT_LE(o.approachTime, c.end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NightEventsEdgeTest,
    testing::Values(
        // The search is cut at day number 0.
        EdgeCase{"EarlyOnTheFirst", 3, 0.95, 1.2, 50.0}, EdgeCase{"AtDayNumberZero", 3, 0.0, 0.2, 50.0},
        // Its search would run past day number 99 (99.04, 99.13 and 99.06).
        EdgeCase{"EndingAtDayNumber99", 3, 98.6, 99.0, 50.0}, EdgeCase{"EmptyWindow", 3, 2.0, 2.0, 50.0},
        EdgeCase{"NorthPole", 3, 1.8, 2.1, 90.0}, EdgeCase{"SouthPole", 3, 1.8, 2.1, -90.0},
        // The first and the last year admitted.
        EdgeCase{"YearMinus10000", 1, 0.5, 1.2, 50.0, -10000},
        EdgeCase{"Year10000", 12, 30.8, 31.5, 50.0, 10000}),
    CaseName());

// The Sun's first sinking to the limit after the start (the optional
// output), for 2-hour windows starting at 05:00 and at 15:00 local mean time,
// one a week through 2026, at 0, 45 and 60 degrees north and 45 south
// (14.4E), with the limits -6, -12 and -18 in turn: a downward crossing of
// the limit by this module's own positions, with no sinking below the limit
// between samples twenty minutes apart from the start up to two minutes before
// it, and, where it is the same crossing as dusk, exactly dusk.  Where none
// is found before day number 99, none in the next two days either.  The
// Sun's altitude at the start (the other optional output) is that of these
// positions at the start itself.
TEST_F(NightEventsTest, DescentIsTheFirstSinkingToTheLimitAfterTheStart) {
  constexpr int kDaysIn2026[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr double kLongitude = 14.4;
  int checked = 0, none = 0;
  for (const double latitude : {0.0, 45.0, 60.0, -45.0}) {
    for (int week = 0; week < 53; ++week) {
      int month = 1, day = 1 + 7 * week;
      while (day > kDaysIn2026[month]) day -= kDaysIn2026[month++];
      for (const double localStart : {5.0, 15.0}) {
        const int limit = -6 * (1 + (week + checked) % 3);
        const double start = day + (localStart - kLongitude / 15.0) / 24.0, end = start + 2.0 / 24.0;
        Outputs o{};
        double descent = 0.0, startAltitude = 0.0;
        o.result = ComputeNightEvents(2026, month, start, end, limit, kLongitude, latitude, 0.0, 0.0,
                                      &o.moonRise, &o.moonSet, &o.moonTransit, &o.culmination,
                                      &o.approachTime, &o.approachDistance, &o.phase, &o.sunRise, &o.sunSet,
                                      &o.dusk, &o.dawn, &o.solarAltitude, &descent, &startAltitude);
        ASSERT_EQ(o.result, 1);
        const MiddleSky middle = SkyAtMiddle(2026, month, latitude, kLongitude, (start + end) / 2.0);
        ASSERT_TRUE(middle.loaded);
        SCOPED_TRACE(testing::Message()
                     << "2026-" << month << " day " << start << " at " << latitude << ", limit " << limit
                     << ": descent " << descent << ", dusk " << o.dusk);
        EXPECT_NEAR(startAltitude, middle.sky.Altitude(false, start), 1e-9);
        const bool found = descent >= 0.0 && descent <= 99.0;
        const double last = found ? descent - 2.0 * kMinute : start + 2.0;
        // No sinking below the limit between the samples before it.
        bool above = false;
        for (double t = start; t < last; t += 20.0 * kMinute) {
          const bool nowAbove = middle.sky.Altitude(false, t) >= limit;
          ASSERT_FALSE(above && !nowAbove) << t;
          above = nowAbove;
        }
        if (found) {
          ++checked;
          EXPECT_GE(descent, start);
          EXPECT_TRUE(IsCrossing(middle.sky, false, descent, limit, false));
          if (std::fabs(descent - o.dusk) < kMinute) {
            EXPECT_EQ(descent, o.dusk);
          }
        } else {
          ++none;
          EXPECT_EQ(descent, EventNotFound);
        }
        FreePlanetTerms();
      }
    }
  }
  std::printf("descents: %d found, %d none\n", checked, none);
  EXPECT_GT(checked, 350);
}

// A start seconds before the Sun's sinking to the limit gives that very
// sinking, not the next day's; one seconds after it finds the Sun below the
// limit at the start, unless it lies within the crossing's own precision
// (1e-6 rad, a few hundredths of a second).  The sinking D is first found
// from a start at 15:00 local mean time, one a fortnight through 2026 at 0,
// 45, 60, 66 and -45 degrees at 14.4E, limits 0, -6, -12 and -18 in turn;
// then the windows start from ten minutes to a hundredth of a second before
// D, and from a hundredth of a second to a minute after it.  The altitudes
// are this test's own positions of the Sun.
TEST_F(NightEventsTest, AStartJustBeforeTheSinkingGivesThatSinking) {
  constexpr int kDaysIn2026[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr double kLongitude = 14.4, kSecond = 1.0 / 86400.0;
  const auto descentFrom = [](int month, double start, int limit, double latitude, double* atStart) {
    Outputs o{};
    double descent = 0.0;
    o.result = ComputeNightEvents(2026, month, start, start + 2.0 / 24.0, limit, kLongitude, latitude, 0.0,
                                  0.0, &o.moonRise, &o.moonSet, &o.moonTransit, &o.culmination,
                                  &o.approachTime, &o.approachDistance, &o.phase, &o.sunRise, &o.sunSet,
                                  &o.dusk, &o.dawn, &o.solarAltitude, &descent, atStart);
    EXPECT_EQ(o.result, 1);
    return descent;
  };
  int checked = 0;
  for (const double latitude : {0.0, 45.0, 60.0, 66.0, -45.0}) {
    for (int week = 0; week < 53; week += 2) {
      int month = 1, day = 1 + 7 * week;
      while (day > kDaysIn2026[month]) day -= kDaysIn2026[month++];
      const int limit = -6 * ((week / 2 + checked) % 4);
      double atStart = 0.0;
      const double sinking =
          descentFrom(month, day + (15.0 - kLongitude / 15.0) / 24.0, limit, latitude, &atStart);
      if (!(sinking >= 0.0 && sinking <= 99.0) || sinking > day + 1.5) continue;
      for (const double seconds :
           {-600.0, -120.0, -30.0, -5.0, -1.0, -0.2, -0.05, -0.01, 0.01, 0.05, 0.2, 1.0, 5.0, 60.0}) {
        const double start = sinking + seconds * kSecond;
        SCOPED_TRACE(testing::Message() << "2026-" << month << " sinking at day " << sinking << " at "
                                        << latitude << ", limit " << limit << ", start " << seconds << " s");
        const double descent = descentFrom(month, start, limit, latitude, &atStart);
        const MiddleSky middle = SkyAtMiddle(2026, month, latitude, kLongitude, start + 1.0 / 24.0);
        ASSERT_TRUE(middle.loaded);
        EXPECT_NEAR(atStart, middle.sky.Altitude(false, start), 1e-9);
        FreePlanetTerms();
        // Which side the start lies on, where the crossing found (to about
        // 1e-6 rad) cannot tell it, is told by the altitude at the start.
        if (std::fabs(seconds) >= 0.2) {
          EXPECT_EQ(atStart > limit, seconds < 0.0);
        }
        if (atStart > limit) {
          EXPECT_NEAR(descent, sinking, kSecond);
        } else if (std::fabs(seconds) >= 0.2) {
          // The next one, at the earliest half a day later, or none.
          EXPECT_TRUE(descent == EventNotFound || descent > sinking + 0.5) << descent;
        } else {
          // Below by a hair: that sinking, at the start, or the next one.
          EXPECT_TRUE(std::fabs(descent - sinking) < kSecond || descent == EventNotFound ||
                      descent > sinking + 0.5)
              << descent;
        }
      }
      ++checked;
    }
  }
  std::printf("sinkings approached: %d\n", checked);
  EXPECT_GT(checked, 90);
}

// One window of tests/data/night_sweep.txt (made by
// tests/data/night_sweep_reference.py): PyEphem's crossings of each kind
// around it, as (day number, degrees per minute), and how nearly the Moon,
// the Sun and the Sun at -12 degrees graze their altitudes on the three days
// around the middle.
struct SweepWindow {
  int year = 0, month = 0, day = 0;
  double latitude = 0.0, longitude = 0.0;
  std::map<std::string, std::vector<std::pair<double, double>>> events;
  std::map<std::string, double> graze;
};

std::vector<SweepWindow> ReadSweep() {
  std::vector<SweepWindow> windows;
  ForEachDataLine("night_sweep.txt", [&windows](const std::string& key, std::istringstream& fields) {
    if (key == "W") {
      windows.emplace_back();
      SweepWindow& w = windows.back();
      fields >> w.year >> w.month >> w.day >> w.latitude >> w.longitude;
    } else if (key == "graze") {
      std::string body;
      double g = 0.0;
      fields >> body >> g;
      windows.back().graze[body] = g;
    } else if (!windows.empty()) {
      auto& list = windows.back().events[key];
      double t = 0.0, rate = 0.0;
      while (fields >> t >> rate) list.emplace_back(t, rate);
    }
  });
  return windows;
}

// PyEphem's crossings of one kind: (day number, degrees per minute).
using ReferenceCrossings = std::vector<std::pair<double, double>>;
using ReferenceCrossing = std::pair<double, double>;

// The latest crossing of `list` at or before day number t; null when none.
const ReferenceCrossing* LatestBefore(const ReferenceCrossings& list, double t) {
  const ReferenceCrossing* found = nullptr;
  for (const auto& e : list) {
    if (e.first <= t) found = &e;
  }
  return found;
}

// The earliest at or after t; null when none.
const ReferenceCrossing* EarliestAfter(const ReferenceCrossings& list, double t) {
  for (const auto& e : list) {
    if (e.first >= t) return &e;
  }
  return nullptr;
}

// The reference crossing of `list` nearest day number t within `reach` days
// (the earlier at equal distances); null when none.
const ReferenceCrossing* NearestWithin(const ReferenceCrossings& list, double t, double reach) {
  const ReferenceCrossing* nearest = nullptr;
  for (const auto& e : list) {
    if (std::fabs(e.first - t) <= reach &&
        (nearest == nullptr || std::fabs(e.first - t) < std::fabs(nearest->first - t))) {
      nearest = &e;
    }
  }
  return nearest;
}

// PyEphem's span below an altitude around day number p, from its settings
// (downs) and risings (ups): the span that holds p or, with the body above
// the altitude at p, the nearer of the spans that end before p and begin
// after it (the later at equal distances).  An end is null where the lists
// hold none.
struct ReferenceSpan {
  const ReferenceCrossing* down;
  const ReferenceCrossing* up;
};

ReferenceSpan ReferenceSpanAround(const ReferenceCrossings& downs, const ReferenceCrossings& ups, double p) {
  const ReferenceCrossing* lastDown = LatestBefore(downs, p);
  const ReferenceCrossing* lastUp = LatestBefore(ups, p);
  const ReferenceCrossing* nextDown = EarliestAfter(downs, p);
  const ReferenceCrossing* nextUp = EarliestAfter(ups, p);
  const bool below = lastDown != nullptr || lastUp != nullptr
                         ? lastDown != nullptr && (lastUp == nullptr || lastDown->first > lastUp->first)
                         : nextUp != nullptr && (nextDown == nullptr || nextUp->first < nextDown->first);
  if (below) return {lastDown, nextUp};
  if (lastUp == nullptr && nextDown == nullptr) return {nullptr, nullptr};
  if (lastUp == nullptr || (nextDown != nullptr && nextDown->first - p <= p - lastUp->first)) {
    return {nextDown, EarliestAfter(ups, nextDown->first)};
  }
  return {LatestBefore(downs, lastUp->first), lastUp};
}

// One window a week through 2026, 20:00 UT for 8 h (the middle exactly at 0h
// UT), at 0, 30, 55, 64 and 69.65 degrees north and south.  Every event the
// engine gives must be a real crossing and one that PyEphem finds, and every
// event PyEphem has must be found, within 2 minutes (Sun) or 3 minutes
// (Moon): for the Moon the rising and the setting nearest the middle within
// a day and a half of it; for the Sun dusk and dawn at the ends of PyEphem's
// span below -12 degrees that holds the middle (or is nearest it), and its
// setting and rising at the ends of the span below the horizon around that.
// A sentinel is allowed where PyEphem has no such pair, and then PyEphem has
// no crossing of that altitude inside the window.
//
// What the model explains:
// - The altitudes differ from PyEphem's by up to 0.02 degrees for the Sun
//   (no aberration, mean sidereal time) and 0.1 degrees for the Moon (one
//   parallax for the night in its standard altitude): where the body
//   crosses slowly that is more than the minutes above, and the time allowed
//   is that altitude over PyEphem's rate.
// - Where the body grazes the altitude (a culmination within 1 degree of it
//   for the Moon, 0.2 for the Sun, on those days) the model can miss a
//   crossing that PyEphem finds or find one that it does not: there only
//   realness is checked.
TEST_F(NightEventsTest, WeeklySweepGivesRealCrossingsOnly) {
  const std::vector<SweepWindow> windows = ReadSweep();
  ASSERT_EQ(windows.size(), 9u * 53u);
  int notFound = 0;
  for (const SweepWindow& w : windows) {
    const double start = w.day + 20.0 / 24.0, end = w.day + 28.0 / 24.0, mid = (start + end) / 2.0;
    const Outputs o = Compute(w.year, w.month, start, end, w.latitude, w.longitude);
    ASSERT_EQ(o.result, 1);
    const MiddleSky middle = SkyAtMiddle(w.year, w.month, w.latitude, w.longitude, mid);
    ASSERT_TRUE(middle.loaded);
    const SkyModel& sky = middle.sky;
    const double moonH0 = middle.moonH0;
    const double sunH0 = -0.0145 * DegreesPerRadian;

    // What PyEphem expects of each event.
    const ReferenceCrossing* moonRise = NearestWithin(w.events.at("moonrise"), mid, 1.5);
    const ReferenceCrossing* moonSet = NearestWithin(w.events.at("moonset"), mid, 1.5);
    const ReferenceSpan dark = ReferenceSpanAround(w.events.at("dusk"), w.events.at("dawn"), mid);
    double around = mid;
    if (dark.down != nullptr) around = std::max(around, dark.down->first);
    if (dark.up != nullptr) around = std::min(around, dark.up->first);
    const ReferenceSpan night = ReferenceSpanAround(w.events.at("sunset"), w.events.at("sunrise"), around);
    struct Kind {
      const char* name;
      double engine;
      bool moon, rising;
      double h0;
      const char* graze;
      const ReferenceCrossing* expected;
      bool pair;          // PyEphem has both events of its pair
      const char* other;  // the kind of the other crossing of the same altitude
    };
    const bool moonPair = moonRise != nullptr && moonSet != nullptr;
    const bool darkPair = dark.down != nullptr && dark.up != nullptr;
    const bool nightPair = night.down != nullptr && night.up != nullptr;
    const Kind kinds[] = {{"moonrise", o.moonRise, true, true, moonH0, "moon", moonRise, moonPair, "moonset"},
                          {"moonset", o.moonSet, true, false, moonH0, "moon", moonSet, moonPair, "moonrise"},
                          {"sunrise", o.sunRise, false, true, sunH0, "sun", night.up, nightPair, "sunset"},
                          {"sunset", o.sunSet, false, false, sunH0, "sun", night.down, nightPair, "sunrise"},
                          {"dawn", o.dawn, false, true, -12.0, "dusk", dark.up, darkPair, "dusk"},
                          {"dusk", o.dusk, false, false, -12.0, "dusk", dark.down, darkPair, "dawn"}};
    bool anyNotFound = false;
    for (const Kind& k : kinds) {
      SCOPED_TRACE(testing::Message() << w.year << '-' << w.month << '-' << w.day << " at " << w.latitude
                                      << ": " << k.name << ' ' << k.engine);
      const auto& reference = w.events.at(k.name);
      const double altitudeSlack = k.moon ? 0.1 : 0.02;
      const auto allowed = [&](double rate) {
        return std::max((k.moon ? 3.0 : 2.0) * kMinute,
                        altitudeSlack / std::max(std::fabs(rate), 1e-3) * kMinute);
      };
      const auto agrees = [&](const ReferenceCrossing& e) {
        return std::fabs(e.first - k.engine) <= allowed(e.second);
      };
      const bool grazing = w.graze.at(k.graze) < (k.moon ? 1.0 : 0.2);
      const bool real = k.engine >= 0.0 && k.engine <= 99.0;
      anyNotFound = anyNotFound || k.engine == EventNotFound;
      if (real) {
        EXPECT_TRUE(IsCrossing(sky, k.moon, k.engine, k.h0, k.rising));
        EXPECT_TRUE(grazing || std::any_of(reference.begin(), reference.end(), agrees));
      } else {
        EXPECT_TRUE(k.engine == EventAlwaysAbove || k.engine == EventAlwaysBelow || grazing);
      }
      // Which night the Sun's events belong to is uncertain where it grazes
      // the horizon or the limit.
      if (grazing || (!k.moon && (w.graze.at("sun") < 0.2 || w.graze.at("dusk") < 0.2))) continue;
      if (k.pair) {
        EXPECT_TRUE(real && agrees(*k.expected)) << "PyEphem: " << k.expected->first;
      } else if (!real) {
        // A sentinel: PyEphem has no crossing of the altitude in the window.
        for (const char* name : {k.name, k.other}) {
          for (const auto& e : w.events.at(name)) {
            EXPECT_FALSE(e.first > start + allowed(e.second) && e.first < end - allowed(e.second)) << e.first;
          }
        }
      }
    }
    notFound += anyNotFound ? 1 : 0;
    FreePlanetTerms();
  }
  std::printf("windows with an event not found: %d of %zu\n", notFound, windows.size());
}

// One window of tests/data/night_polar_sweep.txt (made by
// tests/data/night_sweep_reference.py polar): start (UT), length, limit and
// site, PyEphem's crossings of each kind around it as (day number, degrees
// per minute), and for each of the Moon, the Sun and the Sun at the limit
// the lowest and highest altitude above the event's altitude over the
// window and how nearly it grazes that altitude (degrees).
struct PolarWindow {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double hours = 0.0;
  int limit = 0;
  double latitude = 0.0, longitude = 0.0;
  std::map<std::string, ReferenceCrossings> events;
  struct Range {
    double low, high, graze;
  };
  std::map<std::string, Range> ranges;
};

std::vector<PolarWindow> ReadPolarSweep() {
  std::vector<PolarWindow> windows;
  ForEachDataLine("night_polar_sweep.txt", [&windows](const std::string& key, std::istringstream& fields) {
    if (key == "P") {
      windows.emplace_back();
      PolarWindow& w = windows.back();
      fields >> w.year >> w.month >> w.day >> w.hour >> w.minute >> w.hours >> w.limit >> w.latitude >>
          w.longitude;
    } else if (key == "range") {
      std::string body;
      PolarWindow::Range r{};
      fields >> body >> r.low >> r.high >> r.graze;
      windows.back().ranges[body] = r;
    } else if (!windows.empty() && key[0] != '#') {
      auto& list = windows.back().events[key];
      double t = 0.0, rate = 0.0;
      while (fields >> t >> rate) list.emplace_back(t, rate);
    }
  });
  return windows;
}

// 300 windows at random sites between 55 and 70 degrees north and south,
// 2020 to 2027, 4 to 14 hours long with the middle within an hour of local
// mean midnight, limit -6, -12 or -18.  A sentinel must hold through the
// whole window by PyEphem: 100.0 only where the body's altitude stays above
// the event's altitude at every sample, -1.0 only where it stays below, but
// for the model's difference from PyEphem (0.03 degrees for the Sun, 0.1
// for the Moon: one parallax for the night in its standard altitude).  Every
// event given must be a real crossing by this module's own positions and,
// unless the body grazes its altitude (within 1 degree for the Moon, 0.2 for
// the Sun), one that PyEphem finds, as in the weekly sweep.  No event may be
// EventNotFound.
TEST_F(NightEventsTest, PolarSweepSentinelsHoldThroughTheWindow) {
  const std::vector<PolarWindow> windows = ReadPolarSweep();
  ASSERT_EQ(windows.size(), 300u);
  int wrong = 0, sentinels = 0;
  for (const PolarWindow& w : windows) {
    const double start = w.day + (w.hour + w.minute / 60.0) / 24.0, end = start + w.hours / 24.0;
    const double mid = (start + end) / 2.0;
    const Outputs o = ComputeWithLimit(w.year, w.month, start, end, w.latitude, w.longitude, w.limit);
    ASSERT_EQ(o.result, 1);
    const MiddleSky middle = SkyAtMiddle(w.year, w.month, w.latitude, w.longitude, mid);
    ASSERT_TRUE(middle.loaded);
    const SkyModel& sky = middle.sky;
    const double moonH0 = middle.moonH0;
    struct Kind {
      const char* name;
      double engine;
      bool moon, rising;
      double h0;
      const char* range;
    };
    const Kind kinds[] = {{"moonrise", o.moonRise, true, true, moonH0, "moon"},
                          {"moonset", o.moonSet, true, false, moonH0, "moon"},
                          {"sunrise", o.sunRise, false, true, -0.0145 * DegreesPerRadian, "sun"},
                          {"sunset", o.sunSet, false, false, -0.0145 * DegreesPerRadian, "sun"},
                          {"dawn", o.dawn, false, true, static_cast<double>(w.limit), "limit"},
                          {"dusk", o.dusk, false, false, static_cast<double>(w.limit), "limit"}};
    std::ostringstream trace;
    for (const Kind& k : kinds) {
      const PolarWindow::Range& range = w.ranges.at(k.range);
      const double slack = k.moon ? 0.1 : 0.03;
      if (k.engine == EventAlwaysAbove || k.engine == EventAlwaysBelow) {
        ++sentinels;
        const bool holds = k.engine == EventAlwaysAbove ? range.low > -slack : range.high < slack;
        if (!holds) trace << k.name << ' ' << k.engine << " over " << range.low << ".." << range.high << "; ";
      } else if (k.engine >= 0.0 && k.engine <= 99.0) {
        if (!IsCrossing(sky, k.moon, k.engine, k.h0, k.rising))
          trace << k.name << ' ' << k.engine << " no crossing; ";
        const auto& reference = w.events.at(k.name);
        const auto agrees = [&](const ReferenceCrossing& e) {
          return std::fabs(e.first - k.engine) <=
                 std::max((k.moon ? 3.0 : 2.0) * kMinute,
                          slack / std::max(std::fabs(e.second), 1e-3) * kMinute);
        };
        if (range.graze >= (k.moon ? 1.0 : 0.2) && std::none_of(reference.begin(), reference.end(), agrees)) {
          trace << k.name << ' ' << k.engine << " not PyEphem's; ";
        }
      } else {
        trace << k.name << ' ' << k.engine << "; ";
      }
    }
    if (!trace.str().empty()) {
      ++wrong;
      ADD_FAILURE() << w.year << '-' << w.month << '-' << w.day << ' ' << w.hour << ':' << w.minute << " for "
                    << w.hours << " h at " << w.latitude << ' ' << w.longitude << ", limit " << w.limit
                    << ": " << trace.str();
    }
    FreePlanetTerms();
  }
  std::printf("polar windows: %zu, %d wrong, %d sentinels\n", windows.size(), wrong, sentinels);
}

}  // namespace
