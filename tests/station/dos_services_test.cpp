// Time, date, drive and printer services: over the fake clock and printer,
// and over the host's clock and directories.
#include "station/dos_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system_clock.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/fake_devices.h"
#include "support/temp_dir.h"

namespace {

// One row of the time-of-day table: the reading that FakeClock shows, and the hundredths since
// midnight expected for it. The name labels the test instance.
struct TimeCase {
  std::string name;
  int hour, minute, second, hundredths;
  int expectedCs;
};

class TimeOfDay : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeOfDay, CountsHundredthsSinceMidnight) {
  const TimeCase& c = GetParam();
  FakeClock clock;
  clock.Show(c.hour, c.minute, c.second, c.hundredths);
  // GetTimeOfDayCs takes no clock argument, so the reading comes from the FakeClock that is alive
  // in this scope.
  EXPECT_EQ(GetTimeOfDayCs(), c.expectedCs);
}

// 360000 h + 6000 m + 100 s + cs, by hand:
// 23:59:59.99: 8,280,000 + 354,000 + 5,900 + 99 = 8,639,999;
// 12:34:56.78: 4,320,000 + 204,000 + 5,600 + 78 = 4,529,678.
INSTANTIATE_TEST_SUITE_P(Clock, TimeOfDay,
                         testing::Values(TimeCase{"LastHundredthOfTheDay", 23, 59, 59, 99, 8639999},
                                         TimeCase{"Midnight", 0, 0, 0, 0, 0},
                                         TimeCase{"AfterNoon", 12, 34, 56, 78, 4529678}),
                         CaseName());

TEST(SecondsOfMinute, AreSecondPlusHundredthsInSinglePrecision) {
  FakeClock clock;
  clock.Show(12, 34, 56, 78);
  // 78 x 0.01f = 0.77999998257 rounds to the float 0.77999997139; 56 plus
  // that is 56.77999997139, whose nearest float is 56.779998779296875, the
  // float nearest to 56.78 (spacing 2^-18 there).
  EXPECT_EQ(GetSecondsOfMinute(), 56.78f);
  int hour = 0;
  int minute = 0;
  float second = 0.0f;
  // GetTimeHms writes through three pointers, and the hundredths come back as the fraction of
  // `second`. That makes it the same float, 56.78f, as GetSecondsOfMinute gives.
  GetTimeHms(&hour, &minute, &second);
  EXPECT_EQ(hour, 12);
  EXPECT_EQ(minute, 34);
  EXPECT_EQ(second, 56.78f);
}

TEST(SetTime, SetsTheClockForFunction2DhOnly) {
  FakeClock clock;
  clock.Show(1, 2, 3, 45);
  // The fourth argument is the function code. Only 0x2D sets the clock, so 0x2B and 0x4C leave the
  // fake untouched.
  SetTimeHms(10, 20, 30, 0x2B);  // "set date"
  SetTimeHms(10, 20, 30, 0x4C);  // "end the program"
  EXPECT_EQ(clock.setCalls, 0);
  // The fake still shows 01:02:03.45: 360,000 + 12,000 + 300 + 45 = 372,345.
  EXPECT_EQ(GetTimeOfDayCs(), 360000 + 12000 + 300 + 45);

  SetTimeHms(10, 20, 30, 0x2D);
  EXPECT_EQ(clock.setCalls, 1);
  // 10:20:30.00 = 3,600,000 + 120,000 + 3,000.
  EXPECT_EQ(GetTimeOfDayCs(), 3723000);
}

TEST(SetTime, LeavesTheClockAloneForAnInvalidTime) {
  FakeClock clock;
  // Each call puts one field just out of range (hour 24, minute 60, second 60, hour -1), so each
  // must be refused on its own.
  SetTimeHms(24, 0, 0, 0x2D);
  SetTimeHms(23, 60, 0, 0x2D);
  SetTimeHms(23, 59, 60, 0x2D);
  SetTimeHms(-1, 0, 0, 0x2D);
  EXPECT_EQ(clock.setCalls, 0);
}

TEST(Date, IsTheClocksDate) {
  FakeClock clock;
  clock.year = 2021;
  clock.month = 12;
  clock.day = 31;
  int year = 0;
  int month = 0;
  int day = 0;
  GetDateYmd(&year, &month, &day);
  EXPECT_EQ(year, 2021);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 31);
}

// Hundredths since midnight of a `date +%T.%N` reading ("HH:MM:SS.nnnnnnnnn").
int DateCommandCs() {
  // `date +%T.%N` prints "HH:MM:SS.nnnnnnnnn". substr(9, 2) keeps the first two fraction digits,
  // truncating to hundredths: "12:34:56.789..." gives 4,529,678. Without a line, or with fewer
  // than 11 characters, the result is -1.
  ChildProcess date({FindProgram("date"), "+%T.%N"});
  std::string line;
  if (!date.ReadLine(&line, 5000) || line.size() < 11) return -1;
  return 360000 * std::stoi(line.substr(0, 2)) + 6000 * std::stoi(line.substr(3, 2)) +
         100 * std::stoi(line.substr(6, 2)) + std::stoi(line.substr(9, 2));
}

TEST(RealClock, LiesBetweenTwoReadingsOfTheDateCommand) {
  // Clears any offset that SetTimeHms left in this process, so that the reading is the host's
  // clock.
  ResetClockOffset();
  const int before = DateCommandCs();
  const int ours = GetTimeOfDayCs();
  const int after = DateCommandCs();
  ASSERT_GE(before, 0);
  ASSERT_GE(after, 0);
  // Across midnight the count starts again at 0, so the bracketing cannot hold.
  if (after < before) GTEST_SKIP() << "midnight passed during the test";
  EXPECT_LE(before, ours);
  EXPECT_LE(ours, after);
}

TEST(RealClock, SetTimeMovesThisProcessOnly) {
  ResetClockOffset();
  SetTimeHms(10, 20, 30, 0x2D);
  int hour = 0;
  int minute = 0;
  float second = 0.0f;
  GetTimeHms(&hour, &minute, &second);
  EXPECT_EQ(hour, 10);
  EXPECT_EQ(minute, 20);
  // Time passes between setting and reading, so the second lies somewhere in [30, 31).
  EXPECT_GE(second, 30.0f);
  EXPECT_LT(second, 31.0f);
  // The host's clock, as another process reads it, has not moved.
  ResetClockOffset();
  // The same bracketing as in the test above, once the offset is cleared.
  const int before = DateCommandCs();
  const int ours = GetTimeOfDayCs();
  const int after = DateCommandCs();
  if (after < before) GTEST_SKIP() << "midnight passed during the test";
  EXPECT_LE(before, ours);
  EXPECT_LE(ours, after);
}

class Drives : public testing::Test {
 protected:
  // TearDown puts drive 3, the environment and the working directory back, so that each later test
  // starts in the directory this one started in.
  void SetUp() override { start_ = std::filesystem::current_path(); }
  void TearDown() override {
    SetDrive(3);
    unsetenv("KESTRIX_DRIVE_D");
    std::filesystem::current_path(start_);
  }
  std::filesystem::path start_;
};

TEST_F(Drives, CIsTheStartDirectoryAndOtherLettersComeFromTheEnvironment) {
  int drive = 0;
  GetDrive(&drive);
  EXPECT_EQ(drive, 3);

  TempDir d;
  // The last argument, 1, overwrites any value already set. Drive 4 (D:) is then looked up in this
  // variable.
  setenv("KESTRIX_DRIVE_D", d.path().c_str(), 1);
  SetDrive(4);
  GetDrive(&drive);
  EXPECT_EQ(drive, 4);
  // getcwd gives a path with symbolic links resolved, so the temporary directory is compared in
  // its canonical form.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(d.path()));

  SetDrive(5);  // E: is not set: nothing changes
  GetDrive(&drive);
  EXPECT_EQ(drive, 4);

  SetDrive(3);
  GetDrive(&drive);
  EXPECT_EQ(drive, 3);
  // Going back to drive 3 (C:) returns to the directory where the test started.
  EXPECT_EQ(std::filesystem::current_path(), start_);
}

// The status byte put into the fake printer, and the result PrinterReady should give for it.
struct PrinterCase {
  std::string name;
  int status;
  int ready;
};

class PrinterStatus : public testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterStatus, ReadyMeansTheTimeOutBitIsClear) {
  FakePrinter printer;
  printer.status = GetParam().status;
  // Only bit 0 decides: 0x10 and 0x28 have it clear and give 1, while 0x11 has it set and gives 0.
  // Bits 0x08 and 0x20 play no part.
  EXPECT_EQ(PrinterReady(), GetParam().ready);
  // The second parallel port, initialised by the call itself.
  EXPECT_EQ(printer.initialised, std::vector<int>{1});
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterStatus,
                         testing::Values(PrinterCase{"Selected", 0x10, 1}, PrinterCase{"TimedOut", 0x11, 0},
                                         PrinterCase{"OutOfPaperAndError", 0x28, 1}),
                         CaseName());

TEST(PrintText, WritesTheTextUnchanged) {
  FakePrinter printer;
  PrintText("Night of 2021-02-09\n");
  PrintText("100% ");
  // A null pointer and an empty string add nothing. `printed` holds the concatenation of every
  // call.
  PrintText(nullptr);
  PrintText("");
  EXPECT_EQ(printer.printed, "Night of 2021-02-09\n100% ");
}

}  // namespace
