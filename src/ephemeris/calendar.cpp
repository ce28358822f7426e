#include "ephemeris/calendar.h"

const std::int32_t DaysPerMonth[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

// The remainder takes the sign of the dividend, so -4 and -8 count too.
bool IsLeapYear(int year) { return year % 4 == 0; }

bool IsMonth(int month) { return month >= 1 && month <= 12; }

}  // namespace

int DayOfYear(int day, int month, int year) {
  // The month is checked before it indexes the table.
  if (day < 1 || day > 31 || !IsMonth(month)) return -1;
  if (day > DaysPerMonth[month] && !(day == 29 && month == 2)) return -1;
  int number = day;
  for (int m = 1; m < month; ++m) number += DaysPerMonth[m];
  if (IsLeapYear(year) && month > 2) ++number;
  return number;
}

void PreviousDay(int* year, int* month, int* day) {
  if (!IsMonth(*month)) return;
  --*day;
  if (*day < 1) {
    *day = DaysPerMonth[*month - 1];
    --*month;
    // Only a step back into February can need its 29th day; 29 February
    // itself steps to the 28th.
    if (*day == 28 && *month == 2 && IsLeapYear(*year)) *day = 29;
  }
  if (*month < 1) {
    *month = 12;
    --*year;
  }
}

void NextDay(int* year, int* month, int* day) {
  if (!IsMonth(*month)) return;
  ++*day;
  if (*day > DaysPerMonth[*month] && !(*day == 29 && *month == 2 && IsLeapYear(*year))) {
    *day = 1;
    ++*month;
  }
  if (*month > 12) {
    *month = 1;
    ++*year;
  }
}
