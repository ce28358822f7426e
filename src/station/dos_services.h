// Clock, date, drive and printer services of the station over the operating
// system's clock, its drives and the printers (platform/system_clock.h,
// platform/drives.h, platform/printer.h).
#pragma once

// DOS function numbers of SetTimeHms.
inline constexpr int DosSetTime = 0x2D;

// Returns the time of day in hundredths of a second since midnight:
// 360000 hour + 6000 minute + 100 second + hundredths, 0 to 8639999.
int GetTimeOfDayCs();

// Returns second + hundredths x 0.01, in single precision (0.00 to 59.99).
float GetSecondsOfMinute();

// hour, minute: out; second: out, second + hundredths x 0.01 in single precision.
void GetTimeHms(int* hour, int* minute, float* second);

// hour 0-23, minute 0-59, second 0-59: the time to set, 0 hundredths;
// function: the DOS function; only DosSetTime (2Dh) sets the clock, any other
// number does nothing.  An invalid time leaves the clock unchanged.
void SetTimeHms(int hour, int minute, int second, int function);

// year: out, the full year (such as 2021); month: out, 1-12; day: out, 1-31.
void GetDateYmd(int* year, int* month, int* day);

// drive: out, the current drive, 1 for A:, 3 for C:.
void GetDrive(int* drive);

// drive: 1 for A:.  Makes the drive current when it exists.
void SetDrive(int drive);

// Initialises the second parallel port (printer number 1) and returns 1
// when it is ready, that is when the time-out bit of its status is clear,
// whatever the other bits say; else 0.
int PrinterReady();

// text: written unchanged to the standard printer device, no newline added,
// not flushed.  A null text prints nothing.
void PrintText(const char* text);
