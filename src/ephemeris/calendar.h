// Calendar steps on dates held as separate day, month and year integers.
//
// Leap rule of this family of programs: a year is a leap year when 4 divides
// it (negative years included).  There is no century rule, so 1900 and 2100
// are leap years here; between 1901 and 2099 this is the Gregorian calendar.
#pragma once

#include <cstdint>

// Days of each month of a common year, indexed by the month number 1 to 12;
// entry 0 is December again, the month before January.
extern const std::int32_t DaysPerMonth[13];

// day 1-31, month 1-12, year: full year number.  Returns the day number
// within the year (1 for 1 January), or -1 for an invalid date.  Day 29 of
// February is accepted in every year: in a common year it gives 60, the
// number of 1 March.
int DayOfYear(int day, int month, int year);

// year, month, day: in and out, a valid date.  Rewritten to the preceding
// day.  A month outside 1 to 12 leaves all three unchanged.
void PreviousDay(int* year, int* month, int* day);

// year, month, day: in and out, a valid date.  Rewritten to the following
// day.  A month outside 1 to 12 leaves all three unchanged.
void NextDay(int* year, int* month, int* day);
