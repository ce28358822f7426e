#include "ephemeris/night_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "ephemeris/night_events.h"
#include "support/bounded_call.h"
#include "support/case_name.h"
#include "support/plate_support.h"
#include "support/test_data.h"

// Event times: tests/data/night_reference.py (PyEphem 4.1.4; see
// night_events_test.cpp).  The report cuts times to the minute, so every
// time checked here lies at least 8 seconds from a minute's end in the
// reference.

namespace {

constexpr double kPi = 3.14159265358979323846;

class NightReportTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    std::snprintf(DataDirectory, sizeof DataDirectory, "%s", KESTRIX_PLANET_SERIES_DIR);
    OperationMode = 1;  // no approach unless a test asks for it
    SolarAltitudeMode = 0;
    RestartTimeCheck = 0;
    SunAltitudeLimit = -12;
    Site(50.0F, 10.0F);
    Window(2021, 8, 12, 20, 7.0F);
  }
  void TearDown() override { ResetSharedSettings(); }

  void Site(float latitude, float longitude) {
    plate->Latitude = latitude;
    plate->Longitude = longitude;
  }
  static void Window(int year, int month, int day, int hour, float hours, int minute = 0) {
    ObservationDate = {day, month, year};
    ObservationTime = {hour, minute, 0.0F};
    ObservationDuration = hours;
  }
  // The field's centre at a reference instant (degrees), for mode 0.
  void Field(double raDeg, double deDeg, int year, int month, int day, int hour, int minute) {
    OperationMode = 0;
    plate->CenterRa = static_cast<float>(raDeg * kPi / 180.0);
    plate->CenterDe = static_cast<float>(deDeg * kPi / 180.0);
    ReferenceDate = {year, month, day};
    ReferenceTime = {hour, minute, 0};
  }

  int Run() {
    testing::internal::CaptureStdout();
    const int result = ComputeSunAndMoon(plate.get());
    output = testing::internal::GetCapturedStdout();
    return result;
  }
  bool Printed(const std::string& text) const { return output.find(text) != std::string::npos; }

  PlatePtr plate = NewClearedPlate();
  std::string output;
};

// 50N 10E, 2021-08-12 20:00 for 7 h.  PyEphem: the Moon sets 20:42:42 and
// rises 09:42:35, transit 14:40:46 at a geocentric 39.68, phase +0.2179; the
// Sun sets 18:43:37 and rises 04:06:52; -12 degrees from 20:06:17 to 02:44:10.
// The window ends at 03:00, after dawn.
TEST_F(NightReportTest, NightWithTheEndCorrectedToDawn) {
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(output,
            "Computing position of Moon and Sun ... ok!\n"
            "\n"
            "The Moon (phase=+0.22) sets at 20:42 and rises at 09:42.\n"
            "It culminates 14:40 at 39.7\u00b0 altitude.\n"
            "The Sun sets at 18:43 and rises at 04:06.\n"
            "Between 20:06 and 02:44 it is below -12\u00b0 altitude.\n"
            "\n"
            "Recognition end time is corrected to 02:44!\n"
            "\n");
  EXPECT_STREQ(MessageBuffer, "WARNING1");
  EXPECT_EQ(RecognitionEndTime.Hour, 2);
  EXPECT_EQ(RecognitionEndTime.Minute, 44);
  EXPECT_EQ(RecognitionEndTime.Second, 0);
  EXPECT_EQ(ObservationDate.Day, 12);
}

struct RestartCase {
  std::string name;
  int restartHour, restartMinute;
  float duration;          // of the window from 20:00
  bool corrected;          // restart moved to dusk, 20:06
  std::string statusWord;  // left in MessageBuffer
};

class NightReportRestartTest : public NightReportTest, public testing::WithParamInterface<RestartCase> {};

// The restart time of day counts on the day that puts it nearest the middle
// of the dark span 20:06 to 02:44 (23:25): 01:00 is the 01:00 after midnight,
// inside the span.
TEST_P(NightReportRestartTest, RestartOutsideTheDarkSpanMovesToDusk) {
  const RestartCase& c = GetParam();
  RestartTimeCheck = 1;
  RecognitionRestartTime = {c.restartHour, c.restartMinute, 0};
  Window(2021, 8, 12, 20, c.duration);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Printed("Recognition restart time is corrected to 20:06!\n\n"), c.corrected) << output;
  EXPECT_EQ(RecognitionRestartTime.Hour, c.corrected ? 20 : c.restartHour);
  EXPECT_EQ(RecognitionRestartTime.Minute, c.corrected ? 6 : c.restartMinute);
  if (!c.statusWord.empty()) {
    EXPECT_STREQ(MessageBuffer, c.statusWord.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Restarts, NightReportRestartTest,
                         testing::Values(RestartCase{"EveningInside", 22, 0, 7.0F, false, "WARNING1"},
                                         RestartCase{"AfterMidnightInside", 1, 0, 7.0F, false, "WARNING1"},
                                         RestartCase{"BeforeDusk", 19, 0, 7.0F, true, "WARNING3"},
                                         RestartCase{"Noon", 12, 0, 7.0F, true, "WARNING3"},
                                         RestartCase{"AfterDawn", 3, 0, 7.0F, true, "WARNING3"},
                                         // A window that ends at 01:00 corrects only the restart.
                                         RestartCase{"OnlyTheRestart", 19, 0, 5.0F, true, "WARNING2"}),
                         CaseName());

// 2021-08-31 22:00 for 6 h: the middle is 01:00 of 1 September, so the
// events are those of the next month (dusk 19:20:35 on 31 August, dawn
// 03:20:18 on 1 September).  The restart 23:00 of the evening lies inside.
TEST_F(NightReportTest, WindowOverTheMonthsEnd) {
  Window(2021, 8, 31, 22, 6.0F);
  RestartTimeCheck = 1;
  RecognitionRestartTime = {23, 0, 0};
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(Printed("Between 19:20 and 03:20 it is below -12\u00b0 altitude.\n\n")) << output;
  EXPECT_TRUE(Printed("Recognition end time is corrected to 03:20!\n\n")) << output;
  EXPECT_FALSE(Printed("Recognition restart")) << output;
  EXPECT_STREQ(MessageBuffer, "WARNING1");
  EXPECT_EQ(ObservationDate.Month, 8);
  EXPECT_EQ(ObservationDate.Day, 31);
}

// 2021-12-13 17:00 for 13 h: dawn (-12) at 05:51:19.
TEST_F(NightReportTest, WinterNightEndsAtDawn) {
  Window(2021, 12, 13, 17, 13.0F);
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(Printed("Recognition end time is corrected to 05:51!\n\n")) << output;
}

// 33.9S 151.2E, 2021-05-05 09:00 for 10 h: the waning Moon (-0.3229) set at
// 04:05:44 and rises at 15:05:07.
TEST_F(NightReportTest, SouthernNightWithAWaningMoon) {
  Site(-33.9F, 151.2F);
  Window(2021, 5, 5, 9, 10.0F);
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(Printed("The Moon (phase=-0.32) sets at 04:05 and rises at 15:05.\n")) << output;
}

// 50N 14.4E, 2021-01-02 20:00 for 8 h: the middle falls exactly on 0h UT of
// the 3rd, whose events these are.  PyEphem: the Moon (-0.8434) rises
// 18:47:21 and sets 09:54:32; the Sun sets 15:12:24 and rises 07:00:41; -12
// degrees from 16:31:49 to 05:41:24.
TEST_F(NightReportTest, WindowWhoseMiddleIsMidnight) {
  Site(50.0F, 14.4F);
  Window(2021, 1, 2, 20, 8.0F);
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(Printed("The Moon (phase=-0.84) rises at 18:47 and sets at 09:54.\n")) << output;
  EXPECT_TRUE(
      Printed("The Sun sets at 15:12 and rises at 07:00.\n"
              "Between 16:31 and 05:41 it is below -12\u00b0 altitude.\n"))
      << output;
}

// 69.65N 18.95E, 2021-11-26 20:00 for 8 h: on the 27th, the day of the
// middle, the Sun's centre stays below -0.8308 degrees (PyEphem: at most
// -0.85; on the 26th -0.67), and the rising's iteration grazes the horizon
// without converging: the Sun does not rise, it is no failure.
TEST_F(NightReportTest, GrazingSunDoesNotRise) {
  Site(69.65F, 18.95F);
  Window(2021, 11, 26, 20, 8.0F);
  ASSERT_EQ(Run(), 1) << output;
  EXPECT_TRUE(Printed("The Sun does not rise above the horizon.\n")) << output;
}

struct FailureCase {
  std::string name;
  float latitude;
  int year, month, day, hour;
  float duration;
  std::string ending;  // the output's end
};

class NightReportFailureTest : public NightReportTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(NightReportFailureTest, NightThatDoesNotSuitTheObservation) {
  const FailureCase& c = GetParam();
  Site(c.latitude, 10.0F);
  Window(c.year, c.month, c.day, c.hour, c.duration);
  RestartTimeCheck = 1;
  EXPECT_EQ(Run(), 0);
  ASSERT_GE(output.size(), c.ending.size()) << output;
  EXPECT_EQ(output.substr(output.size() - c.ending.size()), c.ending) << output;
  // Nothing is corrected on a failing night.
  EXPECT_EQ(RecognitionEndTime.Hour, NotSet);
  EXPECT_EQ(RecognitionRestartTime.Hour, NotSet);
}

INSTANTIATE_TEST_SUITE_P(Nights, NightReportFailureTest,
                         testing::Values(
                             // The Sun never sets at 70N at the solstice (PyEphem: no setting).
                             FailureCase{"MidnightSun", 70.0F, 2021, 6, 21, 20, 7.0F,
                                         "ERROR: The Sun is circumpolar!\n"},
                             // At 60N it sets (20:47:50) but stays above -12 degrees.
                             FailureCase{"BrightNight", 60.0F, 2021, 6, 21, 20, 7.0F,
                                         "The Sun sets at 20:47 and rises at 01:56.\nERROR: It is always "
                                         "above an altitude of -12\u00b0!\n"},
                             FailureCase{"InvalidDate", 50.0F, 2021, 2, 30, 20, 7.0F,
                                         "\nERROR: Invalid observation date in ComputeSunAndMoon.\n"}),
                         CaseName());

struct DarkSpanCase {
  std::string name;
  float latitude, longitude;
  int year, month, day, hour, minute;
  float duration;
  int limit;
  int restartHour, restartMinute;
  double dusk, dawn;  // PyEphem, hours of the day UT
  bool endCorrected, restartCorrected;
};

class NightReportDarkSpanTest : public NightReportTest, public testing::WithParamInterface<DarkSpanCase> {};

// Hours of the day of a printed "hh:mm".
double PrintedHours(int hour, int minute) { return hour + minute / 60.0; }

// Difference of two hours of the day, hours in [-12, 12).
double HoursApart(double a, double b) { return std::remainder(a - b, 24.0); }

// The dark span printed is the one of the window's night, within 2 minutes
// of PyEphem (the report cuts to the minute: up to 3 minutes below), and the
// recognition's end and restart are corrected exactly when the window runs
// past its dawn, or the restart lies outside it.
TEST_P(NightReportDarkSpanTest, CorrectionsFollowTheWindowsOwnNight) {
  const DarkSpanCase& c = GetParam();
  Site(c.latitude, c.longitude);
  Window(c.year, c.month, c.day, c.hour, c.duration, c.minute);
  SunAltitudeLimit = c.limit;
  RestartTimeCheck = 1;
  RecognitionRestartTime = {c.restartHour, c.restartMinute, 0};
  ASSERT_EQ(Run(), 1) << output;
  int duskHour = 0, duskMinute = 0, dawnHour = 0, dawnMinute = 0;
  const std::size_t line = output.find("Between ");
  ASSERT_NE(line, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + line, "Between %d:%d and %d:%d", &duskHour, &duskMinute, &dawnHour,
                        &dawnMinute),
            4);
  const double dusk = PrintedHours(duskHour, duskMinute), dawn = PrintedHours(dawnHour, dawnMinute);
  EXPECT_NEAR(HoursApart(dusk, c.dusk), -0.5 / 60.0, 2.5 / 60.0) << output;
  EXPECT_NEAR(HoursApart(dawn, c.dawn), -0.5 / 60.0, 2.5 / 60.0) << output;
  EXPECT_EQ(Printed("Recognition end time is corrected to"), c.endCorrected) << output;
  EXPECT_EQ(Printed("Recognition restart time is corrected to"), c.restartCorrected) << output;
  if (c.endCorrected) {
    EXPECT_EQ(RecognitionEndTime.Hour, dawnHour);
    EXPECT_EQ(RecognitionEndTime.Minute, dawnMinute);
  } else {
    EXPECT_EQ(RecognitionEndTime.Hour, NotSet);
  }
  EXPECT_EQ(RecognitionRestartTime.Hour, c.restartCorrected ? duskHour : c.restartHour);
  const char* status = c.restartCorrected ? (c.endCorrected ? "WARNING3" : "WARNING2")
                                          : (c.endCorrected ? "WARNING1" : nullptr);
  if (status != nullptr) {
    EXPECT_STREQ(MessageBuffer, status);
  } else {
    EXPECT_EQ(std::string(MessageBuffer).find("WARNING"), std::string::npos) << MessageBuffer;
  }
}

// Dusk and dawn: tests/data/night_reference.py, crossings().
INSTANTIATE_TEST_SUITE_P(
    Nights, NightReportDarkSpanTest,
    testing::Values(
        // 63.68N 57.59W, 2002-04-09 01:15 for 4 h, guided, restart 02:00:
        // below -12 from 01:01:58 to 06:41:02, after the Sun set at 23:00:57
        // on the 8th.  The window ends at 05:15, before dawn.
        DarkSpanCase{"DuskAfterMidnightOfASunsetBefore", 63.68F, -57.59F, 2002, 4, 9, 1, 15, 4.0F, -12, 2, 0,
                     1.0 + 1.0 / 60 + 58.0 / 3600, 6.0 + 41.0 / 60 + 2.0 / 3600, false, false},
        // 63.05S 11.46E, 2017-02-25 20:45 for 14 h, limit -18: below it from
        // 22:58:30 to 23:56:40 only; the window runs past that dawn.
        DarkSpanCase{"ShortDarkSpan", -63.05F, 11.46F, 2017, 2, 25, 20, 45, 14.0F, -18, 23, 30,
                     22.0 + 58.0 / 60 + 30.0 / 3600, 23.0 + 56.0 / 60 + 40.0 / 3600, true, false},
        // 69.65N 18.95E, 2021-12-10 02:00 for 11.5 h, limit -6, restart 03:00:
        // below -6 from 12:59:53 on the 9th to 08:15:15; the window ends at
        // 13:30, after that dawn and the next dusk (12:58:28).
        DarkSpanCase{"PolarDarkSpanWithTheMiddleNearDawn", 69.65F, 18.95F, 2021, 12, 10, 2, 0, 11.5F, -6, 3,
                     0, 12.0 + 59.0 / 60 + 53.0 / 3600, 8.0 + 15.0 / 60 + 15.0 / 3600, true, false},
        // 60N 10E, 2021-05-10 20:00 for 7 h: the Sun dips to -12.13 (PyEphem),
        // below -12 from 22:54:03 to 23:38:03.
        DarkSpanCase{"WhiteNightDippingBelowTheLimit", 60.0F, 10.0F, 2021, 5, 10, 20, 0, 7.0F, -12, 23, 0,
                     22.0 + 54.0 / 60 + 3.0 / 3600, 23.0 + 38.0 / 60 + 3.0 / 3600, true, false},
        // 60N 10E, 2021-05-11 12:00 for 7 h, in daylight: the Sun stays
        // above -12 on the nights after (no lower than -11.87), so the night
        // nearest the window is the one before it, 22:54:03 to 23:38:03 on
        // the 10th; the restart at noon lies outside it.
        DarkSpanCase{"DaylightWindowAfterTheLastDarkSpan", 60.0F, 10.0F, 2021, 5, 11, 12, 0, 7.0F, -12, 12, 0,
                     22.0 + 54.0 / 60 + 3.0 / 3600, 23.0 + 38.0 / 60 + 3.0 / 3600, true, true}),
    CaseName());

// 72.565N 0E, limit -6, 2021-12-21 18:00 for 6 h: around the solstice the
// Sun's noon altitude there is within 0.01 degrees of the limit, and by the
// engine's positions it stays below -6 from about noon on the 20th to noon
// on the 22nd.  The window ends on the 22nd at 00:00, before that dawn: the
// end is not corrected, and the dawn printed is the engine's, not one a day
// earlier.
TEST_F(NightReportTest, DarkSpanLongerThanADayKeepsItsDawn) {
  double e[12] = {};
  ASSERT_EQ(ComputeNightEvents(2021, 12, 21.75, 22.0, -6, 0.0, 72.565, 0.0, 0.0, &e[0], &e[1], &e[2], &e[3],
                               &e[4], &e[5], &e[6], &e[7], &e[8], &e[9], &e[10], &e[11]),
            1);
  const double dusk = e[9], dawn = e[10];
  ASSERT_GT(dawn - dusk, 1.0);
  ASSERT_GT(dawn, 22.0);
  Site(72.565F, 0.0F);
  Window(2021, 12, 21, 18, 6.0F);
  SunAltitudeLimit = -6;
  ASSERT_EQ(Run(), 1) << output;
  EXPECT_FALSE(Printed("Recognition end time")) << output;
  const double dawnHours = 24.0 * (dawn - std::floor(dawn));
  char line[64];
  std::snprintf(line, sizeof line, " and %02d:%02d it is below", static_cast<int>(dawnHours),
                static_cast<int>(60.0 * (dawnHours - std::floor(dawnHours))));
  EXPECT_TRUE(Printed(line)) << output;
}

// 66N 20E, 2023-06-21 18:00 for 8 h: the Moon sets at 23:59:32 and rises at
// 03:56:41 (PyEphem), not "always above the horizon"; the Sun does not set.
TEST_F(NightReportTest, MoonThatSetsWithinTheWindow) {
  Site(66.0F, 20.0F);
  Window(2023, 6, 21, 18, 8.0F);
  SunAltitudeLimit = -6;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(
      Printed("The Moon (phase=+0.13) sets at 23:59 and rises at 03:56.\n"
              "It culminates 13:28 at 47.2\u00b0 altitude.\n"
              "ERROR: The Sun is circumpolar!\n"))
      << output;
  // 64.85N 53.24W, 2006-03-10 03:30 for 10 h: it sets at 11:40:26 and
  // rises at 13:51:14.
  Site(64.85F, -53.24F);
  Window(2006, 3, 10, 3, 10.0F, 30);
  SunAltitudeLimit = -12;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Printed("The Moon (phase=+0.82) sets at 11:40 and rises at 13:51.\n")) << output;
}

// Mode 0, the field on the Moon of 20:20 (PyEphem g_ra 194.395649, g_dec
// -1.735986): the engine's estimate of the approach is 0.0983 degrees at
// 20:19:03 (reference script), closer than MinMoonDistance.
TEST_F(NightReportTest, MoonTooCloseToTheField) {
  Field(194.395649, -1.735986, 2021, 8, 12, 20, 20);
  MinMoonDistance = 10;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(
      Printed("It culminates 14:40 at 39.7\u00b0 altitude.\n"
              "Closest approach to the center of field of view: 0.1\u00b0 at 20:19\n"
              "ERROR: The Moon approaches the field of view closer than 10\u00b0!\n"))
      << output;
  // MinMoonDistance left at NotSet never fails.
  MinMoonDistance = NotSet;
  EXPECT_EQ(Run(), 1);
}

// 2021-04-13 16:00 for 14 h, the field on the Moon of 2021-04-14 05:50
// (g_ra 45.982135, g_dec 15.163672): the Moon sets at 19:40 and rises again
// at 05:38; the approach in the morning span is 0.2453 degrees at 05:50:07
// (reference script).
TEST_F(NightReportTest, ApproachAfterTheMoonRisesAgain) {
  Field(45.982135, 15.163672, 2021, 4, 14, 5, 50);
  Window(2021, 4, 13, 16, 14.0F);
  MinMoonDistance = 10;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Printed("Closest approach to the center of field of view: 0.2\u00b0 at 05:50\n")) << output;
}

// 75N 10E, 2021-01-10 20:00 for 7 h: the Moon stays below the horizon all
// day (PyEphem: at most -7.7 degrees); in mode 0 no approach line follows.
TEST_F(NightReportTest, MoonThatDoesNotRise) {
  Site(75.0F, 10.0F);
  Window(2021, 1, 10, 20, 7.0F);
  Field(0.0, 0.0, 2021, 1, 10, 20, 0);
  Run();
  EXPECT_TRUE(Printed("ok!\n\nThe Moon (phase=-0.0")) << output;
  EXPECT_TRUE(Printed(") does not rise above the horizon.\nThe Sun does not rise above the horizon.\n"))
      << output;
  EXPECT_FALSE(Printed("Closest approach")) << output;
}

// Solar mode at 16:00: the Sun of 0h UT seen at 16:00 stands at 24.61
// degrees (reference script; the Sun itself at 24.86), and reaches -12 at
// 20:06:17.
TEST_F(NightReportTest, SolarModeGivesTheTimeOfTheLimit) {
  SolarAltitudeMode = NotSet;  // counts as set
  Window(2021, 8, 12, 16, 7.0F);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(output,
            "\nComputing Solar altitude ... ok!\n"
            "Current Solar altitude is 25\u00b0.\n"
            "At 20:06 the Sun reaches -12\u00b0 altitude.\n");
  EXPECT_EQ(SolarLimitTime.Hour, 20);
  EXPECT_EQ(SolarLimitTime.Minute, 6);
  EXPECT_EQ(SolarAltitudeMode, NotSet);
}

// At 21:00 the Sun is already below -12: solar mode ends.
TEST_F(NightReportTest, SolarModeEndsWhenTheSunIsAlreadyBelowTheLimit) {
  SolarAltitudeMode = 1;
  Window(2021, 8, 12, 21, 7.0F);
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(output.size() > 2 && output.substr(output.size() - 3) == ".\n\n") << output;
  EXPECT_EQ(SolarAltitudeMode, 0);
  EXPECT_EQ(SolarLimitTime.Hour, 0);
  EXPECT_EQ(SolarLimitTime.Minute, 0);
}

// A UT instant of an expected event; year 0: a sentinel's line instead.
struct Moment {
  int year, month, day, hour, minute, second;
};

constexpr Moment Ut(int year, int month, int day, int hour, int minute, int second) {
  return {year, month, day, hour, minute, second};
}
constexpr Moment kNoMoment{};

// Days from 1970-01-01 to a date of the Gregorian calendar.
int DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Whether `printed` ("hh:mm", or "hh:mm on yyyy-mm-dd") is the event's
// time: its minute cut, from `early` minutes before to `late` minutes after
// the expected one (by default within 2 minutes: the engine's model is not
// PyEphem's), and its date given exactly when it lies on another date than
// the window's middle (a day number of days since 1970-01-01), the day
// before or the day after.
testing::AssertionResult PrintsAs(const std::string& printed, const Moment& expected, int middleDate,
                                  double early = 3.0, double late = 2.0) {
  int hour = 0, minute = 0, year = 0, month = 0, day = 0;
  const int fields = std::sscanf(printed.c_str(), "%d:%d on %d-%d-%d", &hour, &minute, &year, &month, &day);
  const int date = DaysFromCivil(expected.year, expected.month, expected.day);
  const bool dated = std::abs(date - middleDate) > 1;
  if (fields != (dated ? 5 : 2))
    return testing::AssertionFailure() << "'" << printed << "' date shown wrongly";
  if (dated && (year != expected.year || month != expected.month || day != expected.day)) {
    return testing::AssertionFailure() << "'" << printed << "' wrong date";
  }
  const double apart = (hour * 60 + minute) - (expected.hour * 60 + expected.minute + expected.second / 60.0);
  if (apart < -early || apart >= late) return testing::AssertionFailure() << "'" << printed << "' wrong time";
  return testing::AssertionSuccess();
}

struct SolarCase {
  std::string name;
  float latitude, longitude;
  int year, month, day, hour, minute, second;
  float duration;
  int limit;
  double altitude;   // PyEphem: the Sun at the start, degrees
  Moment reach;      // PyEphem: its first sinking to the limit at or after the start; year 0: no time printed
  int result;        // without a time printed
  std::string line;  // the report's last line without a time printed
};

class NightReportSolarTest : public NightReportTest, public testing::WithParamInterface<SolarCase> {};

// In solar mode the report prints the Sun's altitude at the start and
// decides from it: below the limit, the mode ends; above it, the time given
// is the first at which the Sun sinks to the limit after the window's start,
// its minute cut from PyEphem's within 20 seconds
// (tests/data/night_reference.py, solar_start()).
TEST_P(NightReportSolarTest, TimeOfTheFirstSinkingAfterTheStart) {
  const SolarCase& c = GetParam();
  SolarAltitudeMode = 1;
  Site(c.latitude, c.longitude);
  Window(c.year, c.month, c.day, c.hour, c.duration, c.minute);
  ObservationTime.Second = static_cast<float>(c.second);
  SunAltitudeLimit = c.limit;
  const int result = Run();
  // The altitude printed rounded, within 0.02 degrees of PyEphem's.
  const std::string heading = "\nComputing Solar altitude ... ok!\nCurrent Solar altitude is ";
  ASSERT_EQ(output.substr(0, heading.size()), heading) << output;
  int altitude = 0, length = 0;
  ASSERT_EQ(std::sscanf(output.c_str() + heading.size(), "%d\u00b0.%n", &altitude, &length), 1) << output;
  const std::size_t lineEnd = heading.size() + static_cast<std::size_t>(length);
  ASSERT_TRUE(length > 0 && output.compare(lineEnd, 1, "\n") == 0) << output;
  EXPECT_LT(std::fabs(altitude - c.altitude), 0.52) << output;
  const std::string rest = output.substr(lineEnd + 1);
  if (c.reach.year != 0) {
    EXPECT_EQ(result, 1) << output;
    const std::string reaches = " the Sun reaches " + std::to_string(c.limit) + "\u00b0 altitude.\n";
    ASSERT_TRUE(rest.size() > 3 + reaches.size() && rest.compare(0, 3, "At ") == 0 &&
                rest.compare(rest.size() - reaches.size(), reaches.size(), reaches) == 0)
        << output;
    const std::string time = rest.substr(3, rest.size() - 3 - reaches.size());
    const double middleHours = c.hour + c.minute / 60.0 + c.second / 3600.0 + c.duration / 2.0;
    const int middle = DaysFromCivil(c.year, c.month, c.day) + static_cast<int>(middleHours / 24.0);
    EXPECT_TRUE(PrintsAs(time, c.reach, middle, 1.0 + 20.0 / 60.0, 20.0 / 60.0)) << output;
    EXPECT_EQ(SolarLimitTime.Hour * 100 + SolarLimitTime.Minute,
              std::stoi(time.substr(0, 2)) * 100 + std::stoi(time.substr(3, 2)));
    EXPECT_EQ(SolarAltitudeMode, 1);
  } else {
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rest, c.line);
    EXPECT_EQ(SolarLimitTime.Hour, 0);
    EXPECT_EQ(SolarLimitTime.Minute, 0);
    EXPECT_EQ(SolarAltitudeMode, c.line == "\n" ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mornings, NightReportSolarTest,
    testing::Values(
        // 58N 10E, 2025-04-26 06:00 for 1 h, the Sun at 17.09 degrees: it
        // sinks to -18 degrees at 22:53:38 that evening (the night before it
        // did at 22:36:53).
        SolarCase{"MorningStartGivesTheComingEvening", 58.0F, 10.0F, 2025, 4, 26, 6, 0, 0, 1.0F, -18, 17.0872,
                  Ut(2025, 4, 26, 22, 53, 38), 1, ""},
        // 60N 10E, 2025-04-21 06:00 for 1 h, the Sun at 15.49 degrees: the
        // night before was the last below -18 degrees (22:55:52 to
        // 23:40:46); the Sun sinks to it again only on 21 August, beyond the
        // day numbers of April.
        SolarCase{"NoSinkingAsFarAsDayNumbersReach", 60.0F, 10.0F, 2025, 4, 21, 6, 0, 0, 1.0F, -18, 15.4904,
                  kNoMoment, 0, "ERROR: The Sun is always above an altitude of -18\u00b0!\n"}),
    CaseName());

// Starts a few minutes from the Sun's crossing of the limit, where the Sun
// of 0h turned to the start's sidereal time (up to 0.7 degrees from the Sun
// at the start) decided wrongly.
INSTANTIATE_TEST_SUITE_P(
    AtTheLimit, NightReportSolarTest,
    testing::Values(
        // 66.2585S 4.8416E, 1995-03-10 22:27:36 for 7.349 h, limit -18: the
        // Sun at -18.15 degrees, having sunk through -18 at 22:23:49.
        SolarCase{"JustSunkBelowMinus18", -66.2585F, 4.8416F, 1995, 3, 10, 22, 27, 36, 7.349F, -18, -18.1466,
                  kNoMoment, 1, "\n"},
        // 75.2789S 124.5503E, 2017-02-27 14:57:35 for 3.883 h, limit -6: the
        // Sun at -6.16 degrees, having sunk through -6 at 14:48:02.
        SolarCase{"JustSunkBelowMinus6", -75.2789F, 124.5503F, 2017, 2, 27, 14, 57, 35, 3.883F, -6, -6.1630,
                  kNoMoment, 1, "\n"},
        // 75.1439S 57.2254E, 1985-09-29 19:07:38 for 2.94 h, limit -12: the
        // Sun at -11.84 degrees sinks to -12 at 19:19:59.
        SolarCase{"AboveMinus12", -75.1439F, 57.2254F, 1985, 9, 29, 19, 7, 38, 2.94F, -12, -11.8371,
                  Ut(1985, 9, 29, 19, 19, 59), 1, ""},
        // 72.265N 83.6405W, 2028-03-23 23:51:43 for 6.416 h, limit 0: the
        // Sun at +0.63 degrees sinks to 0 at 00:00:05 on the 24th.
        SolarCase{"AboveTheHorizonBeforeMidnight", 72.265F, -83.6405F, 2028, 3, 23, 23, 51, 43, 6.416F, 0,
                  0.6332, Ut(2028, 3, 24, 0, 0, 5), 1, ""},
        // 61.6178N 109.3953W, 2048-02-10 23:33:20 for 15.783 h, limit 0: the
        // Sun at +0.67 degrees sinks to 0 at 23:39:58.
        SolarCase{"AboveTheHorizon", 61.6178F, -109.3953F, 2048, 2, 10, 23, 33, 20, 15.783F, 0, 0.6691,
                  Ut(2048, 2, 10, 23, 39, 58), 1, ""}),
    CaseName());

// One start of tests/data/night_solar_sweep.txt (made by
// tests/data/night_sweep_reference.py solar): a few minutes from a crossing
// of the limit, with PyEphem's Sun at the start and its first sinking to the
// limit at or after the start.
struct SolarStart {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int limit = 0;
  double latitude = 0.0, longitude = 0.0;
  double altitude = 0.0;             // degrees
  double reach = 0.0, rate = 0.0;    // day number of the start's month, or NaN; degrees per minute
};

std::vector<SolarStart> ReadSolarSweep() {
  std::vector<SolarStart> starts;
  ForEachDataLine("night_solar_sweep.txt", [&starts](const std::string& key, std::istringstream& fields) {
    if (key != "S") return;
    std::string reach;
    SolarStart s;
    fields >> s.year >> s.month >> s.day >> s.hour >> s.minute >> s.second >> s.limit >> s.latitude >>
        s.longitude >> s.altitude >> reach >> s.rate;
    s.reach = reach == "nan" ? NAN : std::stod(reach);
    starts.push_back(s);
  });
  return starts;
}

// Solar mode for 4,820 starts 1 to 10 minutes before and after the Sun's
// crossings of the limit (one site a week through 2026 at 12.7, 45 and 60
// degrees north and 35 and 66 south, the limits -6, -12, -18 and 0 in
// turn, 2-hour windows): the mode ends exactly where PyEphem has the Sun
// below the limit at the start; otherwise the time given is PyEphem's first
// sinking to the limit after the start, its minute cut, within 20 seconds
// or the time in which the Sun moves 0.02 degrees.  The altitude printed is
// PyEphem's at the start, rounded.
//
// Left out, because the model may rightly decide otherwise within its
// accuracy (no aberration, mean sidereal time): a start at which the Sun
// lies within 0.02 degrees of the limit; the altitude printed where
// PyEphem's lies within 0.02 degrees of a half degree.
TEST_F(NightReportTest, SolarSweepDecidesFromTheSunAtTheStart) {
  const std::vector<SolarStart> starts = ReadSolarSweep();
  ASSERT_EQ(starts.size(), 4820u);
  constexpr double kMinute = 1.0 / 1440.0;
  int checked = 0, wrong = 0, skipped = 0;
  for (const SolarStart& s : starts) {
    if (std::fabs(s.altitude - s.limit) < 0.02) {
      ++skipped;
      continue;
    }
    ++checked;
    std::ostringstream trace;
    trace << s.year << '-' << s.month << '-' << s.day << ' ' << s.hour << ':' << s.minute << ':' << s.second
          << " at " << s.latitude << ' ' << s.longitude << ", limit " << s.limit << ", the Sun at "
          << s.altitude << ": ";
    const std::size_t clean = trace.str().size();

    Site(static_cast<float>(s.latitude), static_cast<float>(s.longitude));
    Window(s.year, s.month, s.day, s.hour, 2.0F, s.minute);
    ObservationTime.Second = static_cast<float>(s.second);
    SunAltitudeLimit = s.limit;
    SolarAltitudeMode = 1;
    SolarLimitTime = {0, 0};
    const int result = Run();
    const bool below = s.altitude < s.limit;
    const std::size_t altitudeLine = output.find("Current Solar altitude is ");
    int printedAltitude = 0;
    if (altitudeLine == std::string::npos ||
        std::sscanf(output.c_str() + altitudeLine, "Current Solar altitude is %d", &printedAltitude) != 1) {
      trace << "no altitude printed; ";
    } else if (std::fabs(std::fabs(s.altitude - std::trunc(s.altitude)) - 0.5) > 0.02 &&
               printedAltitude != static_cast<int>(std::lround(s.altitude))) {
      trace << "altitude printed " << printedAltitude << "; ";
    }
    if (below) {
      const bool ended = result == 1 && SolarAltitudeMode == 0 && output.size() > 3 &&
                         output.compare(output.size() - 3, 3, ".\n\n") == 0;
      if (!ended) trace << "mode not ended: " << output.substr(output.find("ok!") + 4) << "; ";
    } else {
      const std::size_t at = output.find("At ");
      int hour = 0, minute = 0;
      if (result != 1 || SolarAltitudeMode != 1 || at == std::string::npos ||
          std::sscanf(output.c_str() + at, "At %d:%d", &hour, &minute) != 2) {
        trace << "no time given: " << output.substr(output.find("ok!") + 4) << "; ";
      } else if (!std::isnan(s.reach)) {
        const double slack = std::max(20.0 / 86400.0, 0.02 / std::max(std::fabs(s.rate), 1e-3) * kMinute);
        const double printed = (hour * 60 + minute) * kMinute;
        const double apart = std::remainder(printed - (s.reach - std::floor(s.reach)), 1.0);
        if (!(apart > -slack - kMinute && apart < slack)) trace << "time given " << output.substr(at) << "; ";
        if (SolarLimitTime.Hour != hour || SolarLimitTime.Minute != minute) trace << "limit time not kept; ";
      }
    }
    if (trace.str().size() > clean) {
      ++wrong;
      if (wrong <= 40) ADD_FAILURE() << trace.str();
    }
  }
  std::printf("solar starts: %d checked, %d wrong, %d left out\n", checked, wrong, skipped);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(checked, 4500);
}

struct LongSpanCase {
  std::string name;
  float latitude, longitude;
  int year, month, day, hour;
  float duration;
  int limit;
  Moment sunSet, sunRise, dusk, dawn, moonSet, moonRise;  // moonSet year 0: the Moon's line not checked
  bool endCorrected;
};

class NightReportLongSpanTest : public NightReportTest, public testing::WithParamInterface<LongSpanCase> {};

// The text between `before` and `after` in the output, from `from` on; empty
// when not found.
std::string Between(const std::string& text, const std::string& before, const std::string& after,
                    std::size_t from = 0) {
  const std::size_t a = text.find(before, from);
  if (a == std::string::npos) return "";
  const std::size_t b = text.find(after, a + before.size());
  return b == std::string::npos ? "" : text.substr(a + before.size(), b - a - before.size());
}

// Nights whose spans begin or end weeks away from the window, at the ends of
// a polar night: reported like any other, each event time followed by its
// date where it lies on another date than the window's middle, the day
// before or the day after (tests/data/night_reference.py, long_night()).
TEST_P(NightReportLongSpanTest, ReportedWithTheDatesOfFarEvents) {
  const LongSpanCase& c = GetParam();
  Site(c.latitude, c.longitude);
  Window(c.year, c.month, c.day, c.hour, c.duration);
  SunAltitudeLimit = c.limit;
  ASSERT_EQ(Run(), 1) << output;
  const double middleHours = c.hour + c.duration / 2.0;
  const int middle = DaysFromCivil(c.year, c.month, c.day) + static_cast<int>(middleHours / 24.0);
  if (c.sunSet.year == 0) {
    EXPECT_TRUE(Printed("The Sun does not rise above the horizon.\n")) << output;
  } else {
    const std::size_t sun = output.find("The Sun sets at ");
    EXPECT_TRUE(PrintsAs(Between(output, "The Sun sets at ", " and rises", sun), c.sunSet, middle)) << output;
    EXPECT_TRUE(PrintsAs(Between(output, " and rises at ", ".\n", sun), c.sunRise, middle)) << output;
  }
  EXPECT_TRUE(PrintsAs(Between(output, "Between ", " and "), c.dusk, middle)) << output;
  const std::size_t span = output.find("Between ");
  EXPECT_TRUE(PrintsAs(Between(output, " and ", " it is below", span), c.dawn, middle)) << output;
  if (c.moonSet.year != 0) {
    EXPECT_TRUE(PrintsAs(Between(output, ") sets at ", " and rises"), c.moonSet, middle)) << output;
    EXPECT_TRUE(PrintsAs(Between(output, " and rises at ", ".\nIt culminates"), c.moonRise, middle))
        << output;
  }
  EXPECT_EQ(Printed("Recognition end time is corrected to"), c.endCorrected) << output;
}

INSTANTIATE_TEST_SUITE_P(
    PolarNights, NightReportLongSpanTest,
    testing::Values(
        // 69.65N 18.96E, 2026-01-15 07:00 for 4 h, limit -12: the first sun
        // rise after the polar night, 10:29:58; the last sun set was
        // 2025-11-26 11:00:35.  Dusk 15:17:27 on the 14th, dawn 06:27:50.
        LongSpanCase{"FirstSunRiseAfterThePolarNight", 69.65F, 18.96F, 2026, 1, 15, 7, 4.0F, -12,
                     Ut(2025, 11, 26, 11, 0, 35), Ut(2026, 1, 15, 10, 29, 58), Ut(2026, 1, 14, 15, 17, 27),
                     Ut(2026, 1, 15, 6, 27, 50), kNoMoment, kNoMoment, true},
        // 70S 60W, 2025-07-19 12:00 for 5 h, limit -12: sun set 2025-05-23
        // 16:22:14, sun rise 15:40:46; dusk 20:32:51 on the 18th, dawn
        // 11:38:21.
        LongSpanCase{"SouthernPolarNightsEnd", -70.0F, -60.0F, 2025, 7, 19, 12, 5.0F, -12,
                     Ut(2025, 5, 23, 16, 22, 14), Ut(2025, 7, 19, 15, 40, 46), Ut(2025, 7, 18, 20, 32, 51),
                     Ut(2025, 7, 19, 11, 38, 21), kNoMoment, kNoMoment, true},
        // 72N 25E, 2025-01-16 06:00 for 4.5 h, limit -3: the Sun stays below
        // the horizon from 2024-11-15 10:36:59 to 2025-01-26 09:54:38, so
        // through the window; below -3 from 2024-11-25 10:34:15 to 09:59:04.
        LongSpanCase{"DuskWeeksBeforeTheWindow", 72.0F, 25.0F, 2025, 1, 16, 6, 4.5F, -3, kNoMoment, kNoMoment,
                     Ut(2024, 11, 25, 10, 34, 15), Ut(2025, 1, 16, 9, 59, 4), kNoMoment, kNoMoment, true},
        // 70N 20E, 2025-11-24 08:00 for 6 h, limit -12: the last sun set
        // before the polar night, 10:59:18, and its sun rise on 2026-01-17
        // at 10:22:35.  Dusk 14:55:39, dawn 05:59:40 on the 25th.
        LongSpanCase{"SunRiseWeeksAfterTheWindow", 70.0F, 20.0F, 2025, 11, 24, 8, 6.0F, -12,
                     Ut(2025, 11, 24, 10, 59, 18), Ut(2026, 1, 17, 10, 22, 35), Ut(2025, 11, 24, 14, 55, 39),
                     Ut(2025, 11, 25, 5, 59, 40), kNoMoment, kNoMoment, false},
        // 67.815S 121.937E, 2022-08-08 04:30 for 9 h: the Moon's setting and
        // rising nearest the middle are those of 2022-08-06, 22:19:34 and
        // 23:17:19.  The Sun sets 07:10:06 and rises 00:42:46 on the 9th;
        // dusk 09:27:04, dawn 22:27:12.
        LongSpanCase{"MoonEventsTwoDaysBefore", -67.815F, 121.937F, 2022, 8, 8, 4, 9.0F, -12,
                     Ut(2022, 8, 8, 7, 10, 6), Ut(2022, 8, 9, 0, 42, 46), Ut(2022, 8, 8, 9, 27, 4),
                     Ut(2022, 8, 8, 22, 27, 12), Ut(2022, 8, 6, 22, 19, 34), Ut(2022, 8, 6, 23, 17, 19),
                     false},
        // 73.4N 20E, 2025-11-10 08:00 for 6 h, limit -12: the last sun set
        // before the polar night, 10:55:56, and its sun rise on a month's last
        // day, 2026-01-31 at 10:26:05.  Dusk 15:17:53, dawn 05:32:26 on the
        // 11th.
        LongSpanCase{"SunRiseOnAMonthsLastDay", 73.4F, 20.0F, 2025, 11, 10, 8, 6.0F, -12,
                     Ut(2025, 11, 10, 10, 55, 56), Ut(2026, 1, 31, 10, 26, 5), Ut(2025, 11, 10, 15, 17, 53),
                     Ut(2025, 11, 11, 5, 32, 26), kNoMoment, kNoMoment, false}),
    CaseName());

struct ReportRefusalCase {
  std::string name;
  std::function<void(PlateSolution*)> spoil;  // puts the bad value in
  std::string input;                          // as the message names it
};

class NightReportRefusalTest : public NightReportTest,
                               public testing::WithParamInterface<ReportRefusalCase> {};

// A setting or plate field that the report cannot use is refused after the
// progress line, before any work: one message naming it, result 0, no
// setting changed.  Run in a child process, since some of these values
// kept the engine's search going for ever.
TEST_P(NightReportRefusalTest, RefusedBeforeAnyWork) {
  const ReportRefusalCase& c = GetParam();
  RestartTimeCheck = 1;
  RecognitionRestartTime = {3, 0, 0};
  const std::optional<std::string> outcome = CallWithin(20, [&] {
    c.spoil(plate.get());
    const int result = Run();
    const bool unchanged = RecognitionEndTime.Hour == NotSet && RecognitionRestartTime.Hour == 3 &&
                           SolarAltitudeMode == 0 && SolarLimitTime.Hour == 0 && SolarLimitTime.Minute == 0;
    return std::to_string(result) + (unchanged ? " unchanged " : " changed ") + output;
  });
  ASSERT_TRUE(outcome.has_value()) << "no return within 20 s";
  EXPECT_EQ(*outcome, "0 unchanged Computing position of Moon and Sun ... \nERROR: Invalid " + c.input +
                          " in ComputeSunAndMoon.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NightReportRefusalTest,
    testing::Values(
        // Years whose day count or month steps would overflow an int, and the
        // first ones outside -9999 to 9999.
        ReportRefusalCase{"YearOfTheLargestInt", [](PlateSolution*) { ObservationDate.Year = 2147483647; },
                          "observation date"},
        ReportRefusalCase{"YearOfTheSmallestInt",
                          [](PlateSolution*) { ObservationDate.Year = -2147483647 - 1; }, "observation date"},
        ReportRefusalCase{"Year10000", [](PlateSolution*) { ObservationDate.Year = 10000; }, "observation date"},
        ReportRefusalCase{"YearMinus10000", [](PlateSolution*) { ObservationDate.Year = -10000; },
                          "observation date"},
        ReportRefusalCase{"SecondNotANumber", [](PlateSolution*) { ObservationTime.Second = NAN; },
                          "observation time"},
        ReportRefusalCase{"HourFarOutsideTheDay", [](PlateSolution*) { ObservationTime.Hour = -5000; },
                          "observation time"},
        ReportRefusalCase{"DurationNotANumber", [](PlateSolution*) { ObservationDuration = NAN; },
                          "observation duration"},
        ReportRefusalCase{"DurationNegative", [](PlateSolution*) { ObservationDuration = -3.0F; },
                          "observation duration"},
        ReportRefusalCase{"DurationInfinite", [](PlateSolution*) { ObservationDuration = INFINITY; },
                          "observation duration"},
        // Its end would lie past day number 99.
        ReportRefusalCase{"DurationOfMonths", [](PlateSolution*) { ObservationDuration = 2400.0F; },
                          "observation duration"},
        ReportRefusalCase{"LongitudeInfinite", [](PlateSolution* p) { p->Longitude = -INFINITY; },
                          "site longitude"},
        ReportRefusalCase{"LatitudeNotANumber", [](PlateSolution* p) { p->Latitude = NAN; }, "site latitude"},
        ReportRefusalCase{"LatitudeBeyondThePole", [](PlateSolution* p) { p->Latitude = -90.5F; },
                          "site latitude"},
        ReportRefusalCase{"CentreRaNotANumber", [](PlateSolution* p) { p->CenterRa = NAN; }, "field centre"},
        ReportRefusalCase{"CentreDecInfinite", [](PlateSolution* p) { p->CenterDe = INFINITY; },
                          "field centre"}),
    CaseName());

// The first and the last years of an observation date are reported: a
// window over the midnight that ends the year 9999 (its events are those of
// 10000-01-01) and one at the first sun rise after a polar night (69.65N
// 18.96E), whose last sun set lies weeks before, in November of the year
// -10000, in both modes.  A reference date of any value (a guided camera's
// is NotSet) is taken for the field's centre without an overflow.
TEST_F(NightReportTest, YearsAtTheEndsOfTheRangeAreReported) {
  struct Night {
    int year, month, day, hour;
    float latitude, duration;
  };
  for (const Night& n : {Night{9999, 12, 31, 22, 50.0F, 6.0F}, Night{-9999, 1, 21, 8, 69.65F, 4.0F}}) {
    for (const int solar : {0, 1}) {
      Site(n.latitude, 18.96F);
      Window(n.year, n.month, n.day, n.hour, n.duration);
      Field(30.0, 20.0, 2147483647, 2147483647, -2147483647 - 1, 23, 59);
      SolarAltitudeMode = solar;
      Run();
      EXPECT_TRUE(Printed(" ... ok!\n")) << n.year << '\n' << output;
      EXPECT_FALSE(Printed("Invalid")) << n.year << '\n' << output;
      if (n.year < 0 && solar == 0) {
        EXPECT_TRUE(Printed(" on -10000-11-")) << output;
      }
    }
  }
}

// One window of tests/data/night_evening_sweep.txt (made by
// tests/data/night_sweep_reference.py evening): its start (UT), length,
// limit and site, and PyEphem's span below the limit that holds its middle
// (or, with the middle above the limit, the nearest one).
struct EveningWindow {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double hours = 0.0;
  int limit = 0;
  double latitude = 0.0, longitude = 0.0;
  double height = 0.0;  // the Sun above the limit at the middle, degrees
  int below = 0;
  double down = 0.0, downRate = 0.0, up = 0.0, upRate = 0.0;  // day numbers; degrees per minute
  double depth = 0.0;   // the Sun's lowest altitude in the span below the limit, degrees
  double margin = 0.0;  // how much farther the other span lies, days (9: the middle lies in this one)
};

std::vector<EveningWindow> ReadEveningSweep() {
  std::vector<EveningWindow> windows;
  ForEachDataLine("night_evening_sweep.txt", [&windows](const std::string& key, std::istringstream& fields) {
    if (key != "E") return;
    std::string down, up;
    EveningWindow w;
    fields >> w.year >> w.month >> w.day >> w.hour >> w.minute >> w.hours >> w.limit >> w.latitude >>
        w.longitude >> w.height >> w.below >> down >> w.downRate >> up >> w.upRate >> w.depth >> w.margin;
    w.down = down == "nan" ? NAN : std::stod(down);
    w.up = up == "nan" ? NAN : std::stod(up);
    windows.push_back(w);
  });
  return windows;
}

// 300 evening windows at random sites from 55 degrees south to 66 north, all
// longitudes, 2020 to 2027, starting between 17:00 and 23:00 local mean time,
// 3 to 12 hours long, limit -6, -12 or -18 degrees, guided, the restart
// checked at the window's start.  Dusk and dawn must be those of PyEphem's
// span below the limit that holds the window's middle (or is nearest it),
// within 2 minutes or, where the Sun crosses the limit slowly, the time in
// which it moves 0.02 degrees (the model's difference from PyEphem: no
// aberration, mean sidereal time); the report prints them (cut to the
// minute) and corrects the end exactly when the window runs past that dawn,
// the restart exactly when the window starts before that dusk.
//
// Left out, because the model may rightly decide otherwise within its
// accuracy: a middle within 0.05 degrees of the limit; a span that dips less
// than 0.05 degrees below the limit; with the middle above the limit, two
// spans whose distances differ by less than twice the time allowed; the
// correction of the end or the restart when the window's end or start lies
// within the time allowed of dawn or dusk.
TEST_F(NightReportTest, EveningSweepCorrectsByTheWindowsOwnNight) {
  const std::vector<EveningWindow> windows = ReadEveningSweep();
  ASSERT_EQ(windows.size(), 300u);
  constexpr double kMinute = 1.0 / 1440.0;
  const auto allowed = [](double rate) {
    return std::max(2.0, 0.02 / std::max(std::fabs(rate), 1e-3)) * kMinute;
  };
  int checked = 0, wrong = 0, skipped = 0;
  for (const EveningWindow& w : windows) {
    const double start = w.day + (w.hour + w.minute / 60.0) / 24.0, end = start + w.hours / 24.0;
    const double downAllowed = allowed(w.downRate), upAllowed = allowed(w.upRate);
    if (std::isnan(w.down) || std::isnan(w.up) || std::fabs(w.height) < 0.05 || w.depth > -0.05 ||
        (w.below == 0 && w.margin < 2.0 * std::max(downAllowed, upAllowed))) {
      ++skipped;
      continue;
    }
    ++checked;
    std::ostringstream trace;
    trace << w.year << '-' << w.month << '-' << w.day << ' ' << w.hour << ':' << w.minute << " for "
          << w.hours << " h at " << w.latitude << ' ' << w.longitude << ", limit " << w.limit << ": ";
    const std::size_t clean = trace.str().size();

    double e[12] = {};
    ASSERT_EQ(
        ComputeNightEvents(w.year, w.month, start, end, w.limit, w.longitude, w.latitude, 0.0, 0.0, &e[0],
                           &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7], &e[8], &e[9], &e[10], &e[11]),
        1);
    const double dusk = e[9], dawn = e[10];
    if (!(std::fabs(dusk - w.down) <= downAllowed)) trace << "dusk " << dusk << " for " << w.down << "; ";
    if (!(std::fabs(dawn - w.up) <= upAllowed)) trace << "dawn " << dawn << " for " << w.up << "; ";

    Site(static_cast<float>(w.latitude), static_cast<float>(w.longitude));
    Window(w.year, w.month, w.day, w.hour, static_cast<float>(w.hours), w.minute);
    SunAltitudeLimit = w.limit;
    RestartTimeCheck = 1;
    RecognitionRestartTime = {w.hour, w.minute, 0};
    RecognitionEndTime = {NotSet, NotSet, NotSet};
    if (Run() != 1) trace << "report failed; ";
    int duskHour = 0, duskMinute = 0, dawnHour = 0, dawnMinute = 0;
    const std::size_t line = output.find("Between ");
    if (line == std::string::npos || std::sscanf(output.c_str() + line, "Between %d:%d and %d:%d", &duskHour,
                                                 &duskMinute, &dawnHour, &dawnMinute) != 4) {
      trace << "no dark span printed; ";
    } else {
      // Printed times of day cut to the minute, against PyEphem's.
      const auto printedAgrees = [](int hour, int minute, double t, double slack) {
        const double printed = (hour * 60 + minute) * kMinute;
        const double apart = std::remainder(printed - (t - std::floor(t)), 1.0);
        return apart > -slack - kMinute && apart < slack;
      };
      if (!printedAgrees(duskHour, duskMinute, w.down, downAllowed) ||
          !printedAgrees(dawnHour, dawnMinute, w.up, upAllowed)) {
        trace << "printed " << output.substr(line, 30) << "; ";
      }
    }
    const bool endCorrected = Printed("Recognition end time is corrected to");
    const bool restartCorrected = Printed("Recognition restart time is corrected to");
    if (std::fabs(end - w.up) > upAllowed && endCorrected != (end > w.up)) {
      trace << (endCorrected ? "end corrected" : "end not corrected") << "; ";
    }
    if (std::fabs(start - w.down) > downAllowed && restartCorrected != (start < w.down || start > w.up)) {
      trace << (restartCorrected ? "restart corrected" : "restart not corrected") << "; ";
    }
    const std::string status = MessageBuffer;
    const char* expected =
        restartCorrected ? (endCorrected ? "WARNING3" : "WARNING2") : (endCorrected ? "WARNING1" : "");
    if (*expected != '\0' ? status != expected : status.find("WARNING") != std::string::npos) {
      trace << "status " << status << "; ";
    }
    if (trace.str().size() > clean) {
      ++wrong;
      ADD_FAILURE() << trace.str();
    }
  }
  std::printf("evening windows: %d checked, %d wrong, %d left out\n", checked, wrong, skipped);
  EXPECT_GT(checked, 250);
}

TEST_F(NightReportTest, MissingSeriesFailsAfterTheProgressLine) {
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", "/nonexistent-kestrix-directory");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(output,
            "Computing position of Moon and Sun ... "
            "\nERROR: Could not open ephemeris index file 'planets.ndx' for read!\n");
}

}  // namespace
