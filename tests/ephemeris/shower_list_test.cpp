#include "ephemeris/shower_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/globals.h"
#include "ephemeris/calendar.h"
#include "support/case_name.h"
#include "support/plate_support.h"
#include "support/temp_dir.h"

#ifndef KESTRIX_EXAMPLES_DIR
#error "KESTRIX_EXAMPLES_DIR must name the examples folder"
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kUntouched = 77;              // a count that the call must leave alone
constexpr float kUntouchedSidereal = 1.5F;  // likewise for SiderealTime0h

// Radiant of a kept entry in degrees.
double RaDeg(const ShowerEntry& e) { return e.RadiantRa * 180.0 / kPi; }
double DeDeg(const ShowerEntry& e) { return e.RadiantDe * 180.0 / kPi; }

class ShowerListTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    EveningDateFlag = 0;
    std::snprintf(DataDirectory, sizeof DataDirectory, "%s", dir.path().c_str());
    plate->Latitude = 50.0F;
    plate->Longitude = 10.0F;
    plate->SiderealTime0h = kUntouchedSidereal;
    On(2021, 8, 12);
  }
  void TearDown() override { ResetSharedSettings(); }

  static void On(int year, int month, int day, int hour = 0, int minute = 0) {
    ObservationDate = {day, month, year};
    ObservationTime = {hour, minute, 0.0F};
  }

  // Writes the list and reads it; the printed text goes to `output`.
  int Read(const std::string& text) {
    WriteFileBytes(dir.File("zelvar.shw"), text);
    return ReadAgain();
  }
  int ReadAgain() {
    count = kUntouched;
    testing::internal::CaptureStdout();
    const int result = ReadShowerList(list, &count, plate.get());
    output = testing::internal::GetCapturedStdout();
    return result;
  }

  TempDir dir;
  PlatePtr plate = NewClearedPlate();
  ShowerEntry list[MaxShowerEntries] = {};
  int count = kUntouched;
  std::string output;
};

// A shower line active on every day of the year, its maximum on 8/12.
std::string LineAt(const std::string& code, double ra, double dec, int velocity = 40) {
  char line[160];
  std::snprintf(line, sizeof line, "%s Test 1/1 12/31 8/12 %.2f %.2f 0 0 5 %d 3.0\n", code.c_str(), ra, dec,
                velocity);
  return line;
}

// 2021-08-12 at 50N 10E.  Local sidereal time at 0h UT: Meeus (12.4) gives
// 21.37787 h at Greenwich (JD 2459438.5), so 22.04454 h at 10E.  Culmination
// 48/15 - 22.04454 + 24 = 5.15546 h = 05:09.  Culmination altitude
// 90 + 58 - 50 = 98, so 82; zenith attraction at 59 km/s: k = sqrt(3356)/59 =
// 0.981882, w = 4 deg, N = 4 - asin(k sin 4) = 0.07259, altitude 82.07.
TEST_F(ShowerListTest, PerseidsAtFiftyNorthAreCircumpolar) {
  ASSERT_EQ(Read("PER Perseids 7/17 8/24 8/12 48 58 1.35 0.12 5 59 2.2\n"), 1);
  EXPECT_EQ(output,
            "Reading meteor shower list ... ok!\n"
            "\nNumber of active meteor showers (2021/08/12): 1\n"
            "Radiant of Perseids (PER) at (3.20h,58.0\u00b0) is circumpolar.\n"
            "It culminates 05:09 at 82.1\u00b0 altitude.\n"
            "\n");
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].Code, "PER");
  EXPECT_EQ(list[0].RiseTime, 0.0F);
  EXPECT_EQ(list[0].SetTime, 24.0F);
  EXPECT_EQ(list[0].VelocityRange, 0);
  EXPECT_EQ(list[0].RadiantDiameter, 5);
  EXPECT_EQ(list[0].Velocity, 59);
  EXPECT_FLOAT_EQ(list[0].PopulationIndex, 2.2F);
  EXPECT_NEAR(list[0].CulminationTime, 5.15546, 2e-4);
  EXPECT_NEAR(list[0].CulminationAltitude, 82.07259, 1e-4);
  EXPECT_NEAR(plate->SiderealTime0h, 22.04454, 2e-4);
}

// 2021-12-14 at 50N 10E.  Sidereal time at 0h: Meeus (12.4) 5.52589 h at
// Greenwich, 6.19256 h at 10E; culmination 112/15 - 6.19256 = 1.27411 h =
// 01:16 (PyEphem 4.1.4, FixedBody at 112, 33 of the epoch of date, pressure
// 0, next_transit from 2021/12/14 00:00: 01:16:16).  Altitude 73 + N, with
// k = sqrt(1100)/35 = 0.947607, w = 8.5 deg, N = 0.44838: 73.45.
// Rise and set by hand: semi-arc H0 = acos(-tan 33 tan 50) = 140.7085 deg,
// azimuth of rising A = 147.9201 deg, attraction at the horizon
// dz = 45 - asin(k sin 45) = 2.92835 deg, working declination
// asin(sin 50 sin dz - cos 50 cos dz cos A) = 35.66626 deg, semi-arc
// acos(-tan 50 tan 35.66626) / 15 = 9.91951 h: rise 1.27411 - 9.91951 + 24 =
// 15.35460 (15:21), set 1.27411 + 9.91951 - 24 + 24 = 11.19362 (11:11).
TEST_F(ShowerListTest, GeminidsRiseAndSetWithZenithAttraction) {
  On(2021, 12, 14);
  ASSERT_EQ(Read("GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 2.6\n"), 1);
  EXPECT_EQ(output,
            "Reading meteor shower list ... ok!\n"
            "\nNumber of active meteor showers (2021/12/14): 1\n"
            "Radiant of Geminids (GEM) at (7.47h,33.0\u00b0) rises at 15:21 and sets at 11:11.\n"
            "It culminates 01:16 at 73.4\u00b0 altitude.\n"
            "\n");
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(list[0].RiseTime, 15.35460, 3e-4);
  EXPECT_NEAR(list[0].SetTime, 11.19362, 3e-4);
  EXPECT_NEAR(list[0].CulminationAltitude, 73.44838, 1e-4);
}

// Zenith attraction keeps radiants that culminate below the horizon.  At 50N,
// Dec -41 culminates at -1; at 20 km/s k = sqrt(275)/20 = 0.829156, w = 45.5,
// N = 45.5 - asin(k sin 45.5) = 9.24386, kept at 8.24386.  The radiant never
// rises geometrically, so the working declination is -41 + N = -31.75614 and
// the semi-arc acos(-tan 50 tan -31.75614)/15 = 2.83119 h.  Dec -60 at 60 km/s
// culminates at -20 with N = 1.40857: never above the horizon, not kept.
TEST_F(ShowerListTest, ZenithAttractionDecidesWhatIsKept) {
  ASSERT_EQ(Read(LineAt("LOW", 0.0, -41.0, 20) + LineAt("OUT", 0.0, -60.0, 60)), 1);
  ASSERT_EQ(count, 1);
  const ShowerEntry& low = list[0];
  EXPECT_STREQ(low.Code, "LOW");
  EXPECT_NEAR(low.CulminationAltitude, 8.24386, 1e-4);
  // Culmination 0/15 - 22.04454 + 24 = 1.95546 h (sidereal time as above).
  EXPECT_NEAR(low.CulminationTime, 1.95546, 2e-4);
  EXPECT_NEAR(low.RiseTime, 1.95546 - 2.83119 + 24.0, 3e-4);
  EXPECT_NEAR(low.SetTime, 1.95546 + 2.83119, 3e-4);
}

// Dec 0 at 60 km/s from 50N: k = sqrt(3475)/60 = 0.982485, dz = 45 -
// asin(k sin 45) = 0.99386 deg; the rising point has A = 90 deg, so the
// working declination is asin(sin 50 sin dz) = 0.76214 and the semi-arc
// acos(-tan 50 tan 0.76214)/15 = 6.06056 h (against 6 h without attraction).
TEST_F(ShowerListTest, EquatorialRadiantRisesEarlierBySemiArcOfWorkingDeclination) {
  ASSERT_EQ(Read(LineAt("EQU", 90.0, 0.0, 60)), 1);
  ASSERT_EQ(count, 1);
  double semiArc = list[0].CulminationTime - list[0].RiseTime;
  if (semiArc < 0.0) semiArc += 24.0;
  EXPECT_NEAR(semiArc, 6.06056, 3e-4);
}

struct BadLineCase {
  std::string name;
  std::string text;
  std::string message;  // the line's message after the "corrupt" line
};

class ShowerListBadLineTest : public ShowerListTest, public testing::WithParamInterface<BadLineCase> {};

// A good line, two comments and a blank line come first, so the bad line is
// line 5 and the good shower stays in the list.
TEST_P(ShowerListBadLineTest, StopsWithTheLastFailingTestOfTheLine) {
  const BadLineCase& c = GetParam();
  ASSERT_EQ(
      Read(LineAt("GOD", 10.0, 20.0) + "! comment\n\n! another\n" + c.text + "\n" + LineAt("AFT", 0, 0)), 0);
  EXPECT_EQ(
      output,
      "Reading meteor shower list ... \nERROR: The meteor shower list 'zelvar.shw' is corrupt!\n       " +
          c.message + " (line 5)!\n");
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].Code, "GOD");
  EXPECT_NE(plate->SiderealTime0h, kUntouchedSidereal);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShowerListBadLineTest,
    testing::Values(
        BadLineCase{"FourCharacterCodeAndVelocity80GiveVelocity",
                    "GEMS Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 80 2.6",
                    "Invalid geocentric velocity"},
        BadLineCase{"CodeOfTwoCharacters", "GE Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 2.6",
                    "Invalid meteor shower code"},
        BadLineCase{"LeadingZeroMonthReadsAsOctalGarbage",
                    "GEM Geminids 12/4 12/17 08/12 112 33 1.0 -0.15 5 35 2.6", "Invalid activity range"},
        BadLineCase{"DateWithoutDay", "GEM Geminids 12/4 12 12/14 112 33 1.0 -0.15 5 35 2.6",
                    "Invalid activity range"},
        BadLineCase{"DateWithWord", "GEM Geminids 12/4 12/x 12/14 112 33 1.0 -0.15 5 35 2.6",
                    "Invalid activity range"},
        BadLineCase{"February30", "GEM Geminids 2/30 12/17 12/14 112 33 1.0 -0.15 5 35 2.6",
                    "Invalid activity range"},
        BadLineCase{"RaOf360", "GEM Geminids 12/4 12/17 12/14 360 33 1.0 -0.15 5 35 2.6",
                    "Invalid radiant coordinates"},
        BadLineCase{"DecBeyondPole", "GEM Geminids 12/4 12/17 12/14 112 90.5 1.0 -0.15 5 35 2.6",
                    "Invalid radiant coordinates"},
        BadLineCase{"RaNotANumber", "GEM Geminids 12/4 12/17 12/14 nan 33 1.0 -0.15 5 35 2.6",
                    "Invalid radiant coordinates"},
        BadLineCase{"RaWithTrailingText", "GEM Geminids 12/4 12/17 12/14 112deg 33 1.0 -0.15 5 35 2.6",
                    "Invalid radiant coordinates"},
        BadLineCase{"DriftInfinite", "GEM Geminids 12/4 12/17 12/14 112 33 inf -0.15 5 35 2.6",
                    "Invalid radiant drift"},
        BadLineCase{"RaDriftAboveSix", "GEM Geminids 12/4 12/17 12/14 112 33 6.01 -0.15 5 35 2.6",
                    "Invalid radiant drift"},
        BadLineCase{"DecDriftBelowLimit", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -2.6 5 35 2.6",
                    "Invalid radiant drift"},
        BadLineCase{"Diameter21", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 21 35 2.6",
                    "Invalid radiant diameter"},
        BadLineCase{"DiameterReal", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5.0 35 2.6",
                    "Invalid radiant diameter"},
        BadLineCase{"Velocity11", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 11 2.6",
                    "Invalid geocentric velocity"},
        BadLineCase{"HugeVelocityDoesNotWrap",
                    "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 4294967331 2.6",
                    "Invalid geocentric velocity"},
        BadLineCase{"PopulationIndexHexadecimal", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 0x1p1",
                    "Invalid population index"},
        BadLineCase{"PopulationIndexAbove4", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 4.5",
                    "Invalid population index"},
        // A missing field never keeps the value of the line before: eleven
        // fields fail the twelfth, and a bare code fails every test after
        // the name, the last of which decides.
        BadLineCase{"ElevenFields", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35",
                    "Invalid population index"},
        BadLineCase{"CodeAlone", "GEM", "Invalid population index"},
        BadLineCase{"CarriageReturnInTheMiddle", "GEM Geminids 12/4 12/17 12/14 112 33\r1.0 -0.15 5 35",
                    "Invalid population index"}),
    CaseName());

struct ActivityCase {
  std::string name;
  int year, month, day;
  int expectedCount;
};

class ShowerListActivityTest : public ShowerListTest, public testing::WithParamInterface<ActivityCase> {};

TEST_P(ShowerListActivityTest, PeriodOverTheEndOfTheYear) {
  const ActivityCase& c = GetParam();
  On(c.year, c.month, c.day);
  ASSERT_EQ(Read("QUA Quadrantids 12/28 1/12 1/3 230 49 0.8 -0.2 5 41 2.1\n"), 1);
  EXPECT_EQ(count, c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ShowerListActivityTest,
    testing::Values(ActivityCase{"December27", 2021, 12, 27, 0}, ActivityCase{"December28", 2021, 12, 28, 1},
                    ActivityCase{"December30", 2021, 12, 30, 1}, ActivityCase{"January5", 2022, 1, 5, 1},
                    ActivityCase{"January12", 2022, 1, 12, 1}, ActivityCase{"January13", 2022, 1, 13, 0}),
    CaseName());

// Maximum 1/3 seen on 2021-12-30 (day 364): 364 - 3 = 361 days becomes -4,
// so the radiant moves back by four days of drift: 230 - 4 x 0.8 = 226.8,
// 49 - 4 x (-0.2) = 49.8.
TEST_F(ShowerListTest, DriftCountsTheShortWayRoundTheYearEnd) {
  On(2021, 12, 30);
  ASSERT_EQ(Read("QUA Quadrantids 12/28 1/12 1/3 230 49 0.8 -0.2 5 41 2.1\n"), 1);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(RaDeg(list[0]), 226.8, 1e-4);
  EXPECT_NEAR(DeDeg(list[0]), 49.8, 1e-4);
}

struct FoldCase {
  std::string name;
  std::string line;  // seen on 2021-08-12
  double ra, dec;    // expected, degrees
  float latitude = 50.0F;
};

class ShowerListFoldTest : public ShowerListTest, public testing::WithParamInterface<FoldCase> {};

TEST_P(ShowerListFoldTest, RadiantStaysOnTheSphere) {
  const FoldCase& c = GetParam();
  plate->Latitude = c.latitude;
  ASSERT_EQ(Read(c.line + "\n"), 1);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(RaDeg(list[0]), c.ra, 1e-4);
  EXPECT_NEAR(DeDeg(list[0]), c.dec, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, ShowerListFoldTest,
    testing::Values(
        // Two days after the maximum: 88 + 2 x 2.5 = 93 folds to 87, RA 10 + 180.
        FoldCase{"OverTheNorthPole", "NPO Pole 1/1 12/31 8/10 10 88 0 2.5 5 40 3.0", 190.0, 87.0},
        // 180 days before: 85 - 180 x (-2.5) = 535 folds three times (-355,
        // 175, 5) and RA 350 gains 540 degrees: 890 - 720 = 170.
        FoldCase{"ThreeFolds", "FAR Far 1/1 12/31 2/8 350 85 0 -2.5 5 40 3.0", 170.0, 5.0},
        // Ten days after: -85 + 10 x (-1) = -95 folds to -85; RA 100 + 180.
        FoldCase{"OverTheSouthPole", "SOU South 1/1 12/31 8/2 100 -85 0 -1 5 40 3.0", 280.0, -85.0, -50.0F},
        // RA 1 - 10 x 1.5 = -14 becomes 346.
        FoldCase{"RaBelowZero", "NEG Neg 1/1 12/31 8/22 1 60 1.5 0 5 40 3.0", 346.0, 60.0},
        // RA 359 + 10 x 6 = 419 becomes 59.
        FoldCase{"RaBeyondWholeTurn", "POS Pos 1/1 12/31 8/2 359 60 6 0 5 40 3.0", 59.0, 60.0}),
    CaseName());

struct EveningCase {
  std::string name;
  int flag;
  int hour, minute;
  std::string date;  // the date of the report
  int dayShift;      // days between ObservationDate and the date used
};

class ShowerListEveningTest : public ShowerListTest, public testing::WithParamInterface<EveningCase> {};

// QUA is active from 1/1 only: seen on 2021-12-31 it is kept only when the
// next day is used.
TEST_P(ShowerListEveningTest, EveningDateUsesTheNextDay) {
  const EveningCase& c = GetParam();
  EveningDateFlag = c.flag;
  On(2021, 12, 31, c.hour, c.minute);
  ASSERT_EQ(Read("QUA Quadrantids 1/1 1/12 1/3 230 49 0.8 -0.2 5 41 2.1\n"), 1);
  EXPECT_NE(output.find("Number of active meteor showers (" + c.date + "): " + std::to_string(c.dayShift)),
            std::string::npos)
      << output;
  // Sidereal time at 0h advances by 3m56.555s a day (Meeus 12.4, the
  // coefficient 360.98564736629 deg/day): 2021-12-31 at 10E is 7.30963 h.
  EXPECT_NEAR(plate->SiderealTime0h, 7.30963 + c.dayShift * 0.0657098, 2e-4);
  EXPECT_EQ(ObservationDate.Day, 31);
}

INSTANTIATE_TEST_SUITE_P(Times, ShowerListEveningTest,
                         testing::Values(EveningCase{"EveningWithFlag", 1, 20, 0, "2022/01/01", 1},
                                         EveningCase{"NoonExactlyKeepsTheDay", 1, 12, 0, "2021/12/31", 0},
                                         EveningCase{"JustAfterNoon", 1, 12, 1, "2022/01/01", 1},
                                         EveningCase{"FlagNotSetCountsAsSet", NotSet, 20, 0, "2022/01/01", 1},
                                         EveningCase{"FlagZero", 0, 20, 0, "2021/12/31", 0}),
                         CaseName());

TEST_F(ShowerListTest, DuplicateCodeKeepsTheFirstLine) {
  ASSERT_EQ(Read(LineAt("DUP", 10.0, 20.0) + LineAt("DUP", 30.0, 40.0) + LineAt("dup", 50.0, 60.0)), 1);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(RaDeg(list[0]), 10.0, 1e-4);
  EXPECT_STREQ(list[1].Code, "dup");
}

TEST_F(ShowerListTest, KeepsTheFirst24ActiveShowers) {
  std::string text;
  for (int k = 0; k < 30; ++k) {
    // Appended, not "S" + ...: GCC 12 at -O3 warns about the insertion (-Wrestrict).
    text += LineAt(std::string("S").append(std::to_string(10 + k)), 10.0 * k, 40.0);
  }
  ASSERT_EQ(Read(text), 1);
  ASSERT_EQ(count, MaxShowerEntries);
  EXPECT_STREQ(list[0].Code, "S10");
  EXPECT_STREQ(list[23].Code, "S33");
  EXPECT_NE(output.find("Number of active meteor showers (2021/08/12): 24\n"), std::string::npos);
}

TEST_F(ShowerListTest, EmptyAndCommentOnlyListsAreGood) {
  const std::string expected =
      "Reading meteor shower list ... ok!\n\nNumber of active meteor showers (2021/08/12): 0\n\n";
  ASSERT_EQ(Read(""), 1);
  EXPECT_EQ(output, expected);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(Read("! only\r\n   \t\r\n!a comment\n"), 1);
  EXPECT_EQ(output, expected);
}

// Lines of any length are whole lines: a comment of 600 characters is one
// line, and a data line with 400 blanks inside is read as one.
TEST_F(ShowerListTest, LongLinesAreReadWhole) {
  const std::string longComment = "!" + std::string(600, 'x') + "\n";
  const std::string longLine =
      "GEM Geminids 1/1 12/31 8/12 112 33 1.0" + std::string(400, ' ') + "-0.15 5 35 2.6\n";
  ASSERT_EQ(Read(longComment + longLine), 1);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(Read(longComment + "BAD\n"), 0);
  EXPECT_NE(output.find("(line 2)"), std::string::npos) << output;
}

// A line has a bound: a list without line feeds (here a link to
// /dev/zero, which has no end) is refused as corrupt at once, while a
// comment of 65,536 bytes is still a line.
TEST_F(ShowerListTest, AnEndlessLineIsABadLine) {
  ASSERT_EQ(Read("!" + std::string(65535, 'x') + "\nBAD\n"), 0);
  EXPECT_NE(output.find("(line 2)!"), std::string::npos) << output;

  std::filesystem::remove(dir.File("zelvar.shw"));
  std::filesystem::create_symlink("/dev/zero", dir.File("zelvar.shw"));
  ASSERT_EQ(ReadAgain(), 0);
  EXPECT_NE(output.find("corrupt!\n       Line too long (line 1)!"), std::string::npos) << output;
}

TEST_F(ShowerListTest, FieldsConvertAsTheListFormatSays) {
  // CRLF line ends, octal and hexadecimal integers, a name over 19
  // characters, extra fields at the end.
  ASSERT_EQ(Read("ABC A-name-of-twenty-five-ch 1/1 12/31 0x8/014 10.5 +20 0 0 012 0x3B 2.5 extra\r\n"), 1);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0].Name, "A-name-of-twenty-fi");
  EXPECT_EQ(list[0].RadiantDiameter, 10);
  EXPECT_EQ(list[0].Velocity, 59);
  // The maximum 0x8/014 is 8/12, today: no drift applies (the drift is 0 anyway).
  EXPECT_NEAR(RaDeg(list[0]), 10.5, 1e-4);
  EXPECT_NEAR(DeDeg(list[0]), 20.0, 1e-4);
}

TEST_F(ShowerListTest, MissingListChangesNothing) {
  EXPECT_EQ(ReadAgain(), 0);
  EXPECT_EQ(
      output,
      "Reading meteor shower list ... \nERROR: Could not open meteor shower list 'zelvar.shw' for read!\n");
  EXPECT_EQ(count, kUntouched);
  EXPECT_EQ(plate->SiderealTime0h, kUntouchedSidereal);
}

// A directory of that name opens on Linux, but its first read fails.
TEST_F(ShowerListTest, DirectoryIsAListThatCannotBeRead) {
  std::filesystem::create_directory(dir.File("zelvar.shw"));
  EXPECT_EQ(ReadAgain(), 0);
  EXPECT_EQ(
      output,
      "Reading meteor shower list ... \nERROR: Could not open meteor shower list 'zelvar.shw' for read!\n");
  EXPECT_EQ(count, kUntouched);
  EXPECT_EQ(plate->SiderealTime0h, kUntouchedSidereal);
}

struct InvalidDateCase {
  std::string name;
  int year, month, day, hour;
  std::string shown;
};

class ShowerListInvalidDateTest : public ShowerListTest,
                                  public testing::WithParamInterface<InvalidDateCase> {};

TEST_P(ShowerListInvalidDateTest, FailsWithoutTouchingCountOrSiderealTime) {
  const InvalidDateCase& c = GetParam();
  EveningDateFlag = 1;
  On(c.year, c.month, c.day, c.hour);
  EXPECT_EQ(Read(LineAt("GEM", 10.0, 20.0)), 0);
  EXPECT_EQ(output, "Reading meteor shower list ... \nERROR: The observation date " + c.shown +
                        " is no valid date for the meteor shower list!\n");
  EXPECT_EQ(count, kUntouched);
  EXPECT_EQ(plate->SiderealTime0h, kUntouchedSidereal);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ShowerListInvalidDateTest,
    testing::Values(InvalidDateCase{"NotSet", NotSet, NotSet, NotSet, 0, "-999/-999/-999"},
                    // NextDay would have made 1 May of it.
                    InvalidDateCase{"April31InTheEvening", 2021, 4, 31, 20, "2021/04/31"},
                    InvalidDateCase{"Month13", 2021, 13, 1, 0, "2021/13/01"}),
    CaseName());

// The example list (scripts/make-shower-list) is good on every day of 2021
// and keeps at most MaxShowerEntries showers.
TEST_F(ShowerListTest, ExampleListReadsOnEveryDayOf2021) {
  std::filesystem::copy_file(std::string(KESTRIX_EXAMPLES_DIR) + "/zelvar.shw", dir.File("zelvar.shw"));
  int year = 2021, month = 1, day = 1;
  int days = 0;
  while (year == 2021) {
    On(year, month, day);
    ASSERT_EQ(ReadAgain(), 1) << year << '-' << month << '-' << day << '\n' << output;
    EXPECT_LE(count, MaxShowerEntries);
    if (month == 8 && day == 12) {
      bool perseids = false;
      for (int k = 0; k < count; ++k) perseids = perseids || std::string(list[k].Code) == "PER";
      EXPECT_TRUE(perseids);
    }
    NextDay(&year, &month, &day);
    ++days;
  }
  EXPECT_EQ(days, 365);
}

}  // namespace
