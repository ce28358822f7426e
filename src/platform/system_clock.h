// The operating system's clock as DOS offered it: local time of day to the
// hundredth of a second, setting the time of day, and the date.
//
// Real: clock_gettime(CLOCK_REALTIME) read as local time (localtime_r).  A
// time that is set becomes an offset of this process only; the host clock
// is never changed.
#pragma once

// Writes the local time of day: hour 0-23, minute 0-59, second 0-59 and
// hundredths 0-99.
void ClockGetTime(int* hour, int* minute, int* second, int* hundredths);

// Makes the time of day hour:minute:second.hundredths, the date unchanged.
// Returns 0 when set, -1 for a time outside 00:00:00.00 to 23:59:59.99
// (nothing changes then).
int ClockSetTime(int hour, int minute, int second, int hundredths);

// Writes the local date: the full year, month 1-12 and day 1-31.
void ClockGetDate(int* year, int* month, int* day);

// Drops the offset of every earlier ClockSetTime: the clock is the host's
// again (for tests).
void ResetClockOffset();

// A replacement for the real clock (all three functions required).
struct ClockProvider {
  void (*getTime)(int* hour, int* minute, int* second, int* hundredths);
  int (*setTime)(int hour, int minute, int second, int hundredths);
  void (*getDate)(int* year, int* month, int* day);
};

// Routes the three clock functions to `provider`; nullptr gives the real
// clock back.
void SetClockProvider(const ClockProvider* provider);
