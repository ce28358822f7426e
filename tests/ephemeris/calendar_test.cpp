/*
 * Tests day-of-year numbering and the one-day steps forward and back. NextDay and PreviousDay
 * change a year, month and day through pointers, so the Date wrapper turns them into functions
 * whose results can be compared by value. Parameterised cases pin leap years under the rule of 4
 * alone, and the -1 that DayOfYear returns for an impossible day or month. A sweep from 1901 to
 * 2099 then checks all three functions against std::chrono's calendar.
 */
#include "ephemeris/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/case_name.h"

namespace {

// A value triple so the results of the pointer-based steps can go straight into EXPECT_EQ; the
// defaulted == compares year, month and day.
struct Date {
  int year, month, day;
  bool operator==(const Date&) const = default;
};

// Prints year-month-day without padding, e.g. 2024-2-29, so gtest failure messages show readable
// dates.
std::ostream& operator<<(std::ostream& out, const Date& d) {
  return out << d.year << '-' << d.month << '-' << d.day;
}

// Steps a copy in place and returns it, leaving the caller's date intact for the comparison.
Date Next(Date d) {
  NextDay(&d.year, &d.month, &d.day);
  return d;
}

Date Previous(Date d) {
  PreviousDay(&d.year, &d.month, &d.day);
  return d;
}

// The fields follow DayOfYear's argument order (day, month, year), not Date's; expected is -1 for
// a refused date.
struct DayOfYearCase {
  std::string name;
  int day, month, year;
  int expected;
};

class DayOfYearTest : public testing::TestWithParam<DayOfYearCase> {};

TEST_P(DayOfYearTest, GivesTheNumberWithinTheYear) {
  const DayOfYearCase& c = GetParam();
  EXPECT_EQ(DayOfYear(c.day, c.month, c.year), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DayOfYearTest,
    testing::Values(DayOfYearCase{"LastDayOfLeapYear", 31, 12, 2024, 366},
                    DayOfYearCase{"LastDayOfCommonYear", 31, 12, 2023, 365},
                    DayOfYearCase{"MarchFirstOfLeapYear", 1, 3, 2024, 61},
                    DayOfYearCase{"MarchFirstOfCommonYear", 1, 3, 2023, 60},
                    DayOfYearCase{"February29OfCommonYearIsMarchFirst", 29, 2, 2023, 60},
                    DayOfYearCase{"February29OfLeapYear", 29, 2, 2024, 60},
                    // No century rule: 1900 and 2100 are leap years here.
                    DayOfYearCase{"MarchFirst1900", 1, 3, 1900, 61},
                    DayOfYearCase{"MarchFirst2100", 1, 3, 2100, 61},
                    DayOfYearCase{"NegativeLeapYear", 31, 12, -4, 366},
                    DayOfYearCase{"February30", 30, 2, 2024, -1}, DayOfYearCase{"April31", 31, 4, 2024, -1},
                    DayOfYearCase{"Day0", 0, 1, 2024, -1}, DayOfYearCase{"Day32", 32, 1, 2024, -1},
                    DayOfYearCase{"Month0", 1, 0, 2024, -1}, DayOfYearCase{"Month13", 1, 13, 2024, -1},
                    DayOfYearCase{"MonthNegative", 1, -3, 2024, -1},
                    DayOfYearCase{"MonthFarOutside", 1, 100000, 2024, -1}),
    CaseName());

// Stepping from once in the direction under test must give to exactly.
struct StepCase {
  std::string name;
  Date from, to;
};

class NextDayTest : public testing::TestWithParam<StepCase> {};

TEST_P(NextDayTest, StepsForward) { EXPECT_EQ(Next(GetParam().from), GetParam().to); }

INSTANTIATE_TEST_SUITE_P(Dates, NextDayTest,
                         testing::Values(StepCase{"IntoFebruary29", {2024, 2, 28}, {2024, 2, 29}},
                                         StepCase{"OutOfFebruary29", {2024, 2, 29}, {2024, 3, 1}},
                                         StepCase{"CommonFebruary", {2023, 2, 28}, {2023, 3, 1}},
                                         StepCase{"NoCenturyRule2100", {2100, 2, 28}, {2100, 2, 29}},
                                         StepCase{"YearEnd", {2020, 12, 31}, {2021, 1, 1}},
                                         StepCase{"MonthEnd", {2021, 4, 30}, {2021, 5, 1}}),
                         CaseName());

class PreviousDayTest : public testing::TestWithParam<StepCase> {};

TEST_P(PreviousDayTest, StepsBack) { EXPECT_EQ(Previous(GetParam().from), GetParam().to); }

INSTANTIATE_TEST_SUITE_P(Dates, PreviousDayTest,
                         testing::Values(StepCase{"IntoLeapFebruary", {2024, 3, 1}, {2024, 2, 29}},
                                         StepCase{"IntoCommonFebruary", {2023, 3, 1}, {2023, 2, 28}},
                                         // The leap clause belongs to the step back into
                                         // February only: 29 February goes to the 28th.
                                         StepCase{"OutOfFebruary29", {2024, 2, 29}, {2024, 2, 28}},
                                         StepCase{"NoCenturyRule2100", {2100, 3, 1}, {2100, 2, 29}},
                                         StepCase{"YearStart", {2021, 1, 1}, {2020, 12, 31}},
                                         StepCase{"MonthStart", {2021, 5, 1}, {2021, 4, 30}}),
                         CaseName());

// A month outside 1 to 12 leaves the whole date unchanged in both directions, the day included.
TEST(CalendarSteps, MonthOutsideTheYearChangesNothing) {
  for (int month : {0, 13, -1, 100000, -100000}) {
    const Date date{2024, month, 15};
    EXPECT_EQ(Next(date), date) << month;
    EXPECT_EQ(Previous(date), date) << month;
  }
}

// Between 1901 and 2099 the rule of 4 is the Gregorian calendar, so the
// standard library's calendar is an independent reference for every date.
TEST(CalendarSteps, AgreeWithTheStandardCalendarFrom1901To2099) {
  using namespace std::chrono;
  // Both ends are converted to sys_days, a day count, so the loop can advance one day at a time.
  const sys_days first = year{1901} / January / 1;
  const sys_days last = year{2099} / December / 31;
  int mismatches = 0;
  // Stops after ten mismatches, so a systematic error gives ten failure messages rather than one
  // for each of some 72,000 days.
  for (sys_days t = first; t <= last && mismatches < 10; t += days{1}) {
    const year_month_day ymd{t};
    const Date date{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
    // The following day comes from the standard calendar, so Previous(next) is checked as the
    // inverse of the forward step.
    const year_month_day nextYmd{t + days{1}};
    const Date next{int(nextYmd.year()), int(unsigned(nextYmd.month())), int(unsigned(nextYmd.day()))};
    // Days since 1 January of the same year, plus one: 1 March 2024 is 60 days after 1 January,
    // giving 61.
    const int expected = int((t - sys_days{ymd.year() / January / 1}).count()) + 1;
    const int number = DayOfYear(date.day, date.month, date.year);
    const Date stepped = Next(date);
    const Date back = Previous(next);
    // One mismatch is counted per date, however many of the three checks fail; the message puts
    // the expected day number in parentheses.
    if (number != expected || stepped != next || back != date) {
      ++mismatches;
      ADD_FAILURE() << date << ": day " << number << " (" << expected << "), next " << stepped
                    << ", back from " << next << ' ' << back;
    }
  }
  // Fails even when the cap stopped the loop early, since any mismatch leaves the count above
  // zero.
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
