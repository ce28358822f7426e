#include "ephemeris/night_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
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
  for (const Shape shape : {Shape{18, 12.0}, Shape{20, 8.0}, Shape{21, 6.0}}) {
    for (int week = 0; week < 52; ++week) {
      const double start = 1 + 7 * week + shape.hour / 24.0, end = start + shape.hours / 24.0;
      const Outputs a = Compute(2021, 1, start, end, 50.0, 14.4);
      const Outputs b = Compute(2021, 1, start + kSecond, end + kSecond, 50.0, 14.4);
      ASSERT_EQ(a.result, 1);
      ASSERT_EQ(b.result, 1);
      const double pairs[][2] = {
          {a.moonRise, b.moonRise}, {a.moonSet, b.moonSet}, {a.moonTransit, b.moonTransit},
          {a.sunRise, b.sunRise},   {a.sunSet, b.sunSet},   {a.dusk, b.dusk},
          {a.dawn, b.dawn}};
      for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(pairs[k][0], pairs[k][1], 0.001)
            << "January " << start << " for " << shape.hours << " h, event " << k;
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
                             // 64N, 2021-12-21: the Moon sets at 12:07:38 and rises again at
                             // 14:23:13 around its lower culmination (PyEphem).  The rising and
                             // setting iteration does not converge, and the day is neither wholly
                             // above nor below the Moon's altitude: no answer, no transit, no
                             // culmination.
                             MoonlessCase{"IterationWithoutConvergence", 64.0, 12, 21, EventNotFound, true}),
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
::testing::AssertionResult IsCrossing(const SkyModel& sky, bool moon, double t, double h0, bool rising) {
  const double h = sky.Altitude(moon, t);
  const double change = sky.Altitude(moon, t + kMinute) - sky.Altitude(moon, t - kMinute);
  if (std::fabs(h - h0) <= 0.1 && (rising ? change > 0.0 : change < 0.0)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "altitude " << h << " for " << h0 << ", change " << change;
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
  std::ifstream in(TestDataPath("night_sweep.txt"));
  std::vector<SweepWindow> windows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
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
  }
  return windows;
}

// Whether the model judges the UT day starting at `day` (an integer) wholly
// above or below h0 (degrees) before any iteration: the body's declination
// at 0h of the day (dynamical time) puts h0 out of its reach.
bool JudgedWhole(const SkyModel& sky, bool moon, double day, double h0) {
  const double T = JulianCenturies(JulianDay(sky.year, sky.month, day));
  EclipticPosition p{};
  if (moon) {
    MoonPosition(T + 66.0 / 86400.0 / 36525.0, &p);
  } else {
    SunGeometric(T + 66.0 / 86400.0 / 36525.0, 3, &p);
    p.Longitude += sky.deltaPsi;
  }
  double ra = 0.0, de = 0.0;
  EclipticToEquatorial(p.Longitude, p.Latitude, MeanObliquity(T), &ra, &de);
  const double phi = sky.latitude * RadiansPerDegree;
  const double cosH0 =
      (std::sin(h0 * RadiansPerDegree) - std::sin(phi) * std::sin(de)) / (std::cos(phi) * std::cos(de));
  return std::fabs(cosH0) > 1.0;
}

// One window a week through 2026, 20:00 UT for 8 h (the middle exactly at 0h
// UT), at 0, 30, 55, 64 and 69.65 degrees north and south.  Every event the
// engine gives must be a real crossing and one that PyEphem finds.  Every
// crossing PyEphem finds on the days the engine searches must be found,
// within 2 minutes (Sun) or 3 minutes (Moon): for the Moon the crossing
// nearest the middle within the three days around it; for the Sun the
// crossing of the day of the middle, or of the day after for a rising (dawn)
// when the sun rise lies before the window, of the day before for a setting
// (dusk) when the sun set lies after it.
//
// What the model explains:
// - The altitudes differ from PyEphem's by up to 0.02 degrees for the Sun
//   (no aberration, mean sidereal time) and 0.1 degrees for the Moon (the
//   three-day interpolation, one parallax for the night): where the body
//   crosses slowly that is more than the minutes above, and the time allowed
//   is that altitude over PyEphem's rate.
// - A day whose declination at 0h puts the altitude out of the body's reach
//   counts as wholly above or below (the day of the middle gives sentinels
//   and the neighbouring days are not tried; a neighbouring day gives no
//   candidates), although the Moon, whose declination moves up to 7 degrees
//   a day, may cross later that day.
// - Where the body grazes the altitude (a culmination within 1 degree of it
//   on those days) the iteration can miss the crossing, or find one that
//   PyEphem does not: then a missing event, or a day judged wholly above or
//   below, or no answer (EventNotFound) is accepted.
TEST_F(NightEventsTest, WeeklySweepGivesRealCrossingsOnly) {
  const std::vector<SweepWindow> windows = ReadSweep();
  ASSERT_EQ(windows.size(), 9u * 53u);
  int notFound = 0;
  for (const SweepWindow& w : windows) {
    const double start = w.day + 20.0 / 24.0, end = w.day + 28.0 / 24.0, mid = (start + end) / 2.0;
    const double midDay = std::floor(mid);
    const Outputs o = Compute(w.year, w.month, start, end, w.latitude, w.longitude);
    ASSERT_EQ(o.result, 1);
    AllocPlanetTerms();  // the engine freed the series
    ASSERT_EQ(LoadPlanet(3), 1);
    const double tMid = JulianCenturies(JulianDay(w.year, w.month, mid));
    double deltaPsi = 0.0, deltaEpsilon = 0.0;
    Nutation(tMid, &deltaPsi, &deltaEpsilon);
    const SkyModel sky{w.year, w.month, w.latitude, w.longitude, deltaPsi};
    EclipticPosition moonMid{};
    MoonPosition(tMid, &moonMid);
    const double moonH0 = MoonStandardAltitude(std::asin(6378.14 / moonMid.Distance)) * DegreesPerRadian;
    const double sunH0 = -0.0145 * DegreesPerRadian;

    struct Kind {
      const char* name;
      double engine;
      bool moon, rising;
      double h0;
      const char* graze;
      double searchedDay;  // the Sun's day
    };
    // The Sun's day: PyEphem's crossing of the day of the middle decides;
    // without one the engine's own (a sentinel keeps the day of the middle).
    const auto sunDay = [&](const char* name, double engine, bool rising) {
      for (const auto& e : w.events.at(name)) {
        if (e.first >= midDay && e.first < midDay + 1.0) {
          if (rising) return e.first < start ? midDay + 1.0 : midDay;
          return e.first > end ? midDay - 1.0 : midDay;
        }
      }
      if (engine >= 0.0 && engine <= 99.0) return std::floor(engine);
      // A rising of -1.0 (before the start) and a setting of 100.0 (after
      // the end) moved the search to the next or the previous day.
      if (rising) return engine == EventAlwaysBelow ? midDay + 1.0 : midDay;
      return engine == EventAlwaysAbove ? midDay - 1.0 : midDay;
    };
    const double risingDay = sunDay("sunrise", o.sunRise, true);
    const double settingDay = sunDay("sunset", o.sunSet, false);
    const Kind kinds[] = {{"moonrise", o.moonRise, true, true, moonH0, "moon", midDay},
                          {"moonset", o.moonSet, true, false, moonH0, "moon", midDay},
                          {"sunrise", o.sunRise, false, true, sunH0, "sun", risingDay},
                          {"sunset", o.sunSet, false, false, sunH0, "sun", settingDay},
                          {"dawn", o.dawn, false, true, -12.0, "dusk", risingDay},
                          {"dusk", o.dusk, false, false, -12.0, "dusk", settingDay}};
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
      const auto agrees = [&](const std::pair<double, double>& e) {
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
      // Which day the Sun's dawn and dusk come from follows its rising and
      // setting, uncertain where it grazes the horizon.
      if (grazing || (!k.moon && w.graze.at("sun") < 0.2)) continue;
      // The crossings that must be found.
      if (k.moon) {
        // The day of the middle wholly above or below: sentinels, and the
        // neighbouring days are not tried.
        const auto onMiddleDay = [&](const char* name) {
          const auto& list = w.events.at(name);
          return std::any_of(list.begin(), list.end(),
                             [&](const auto& e) { return e.first >= midDay && e.first < midDay + 1.0; });
        };
        if (!real && !onMiddleDay("moonrise") && !onMiddleDay("moonset")) continue;
        const std::pair<double, double>* nearest = nullptr;
        for (const auto& e : reference) {
          if (e.first >= midDay - 1.0 && e.first < midDay + 2.0 &&
              (nearest == nullptr || std::fabs(e.first - mid) < std::fabs(nearest->first - mid))) {
            nearest = &e;
          }
        }
        if (nearest != nullptr && !JudgedWhole(sky, true, midDay, k.h0) &&
            !JudgedWhole(sky, true, std::floor(nearest->first), k.h0)) {
          EXPECT_TRUE(real && agrees(*nearest)) << nearest->first;
        }
      } else if (!JudgedWhole(sky, false, k.searchedDay, k.h0)) {
        // One of the day's crossings (near the pole a day can hold two).
        bool any = false, found = false;
        for (const auto& e : reference) {
          if (e.first >= k.searchedDay && e.first < k.searchedDay + 1.0) {
            any = true;
            found = found || (real && agrees(e));
          }
        }
        EXPECT_TRUE(found || !any) << "on day " << k.searchedDay;
      }
    }
    notFound += anyNotFound ? 1 : 0;
    FreePlanetTerms();
  }
  std::printf("windows with an event not found: %d of %zu\n", notFound, windows.size());
}

}  // namespace
