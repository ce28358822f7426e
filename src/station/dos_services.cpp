#include "station/dos_services.h"

#include "platform/drives.h"
#include "platform/printer.h"
#include "platform/system_clock.h"

namespace {

// The second of a DOS time with its hundredths: the float factor 0.01f, as
// the time services have always computed it.
float SecondsWithHundredths(int second, int hundredths) {
  return static_cast<float>(second) + static_cast<float>(hundredths) * 0.01f;
}

}  // namespace

int GetTimeOfDayCs() {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  ClockGetTime(&hour, &minute, &second, &hundredths);
  return 360000 * hour + 6000 * minute + 100 * second + hundredths;
}

float GetSecondsOfMinute() {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  ClockGetTime(&hour, &minute, &second, &hundredths);
  return SecondsWithHundredths(second, hundredths);
}

void GetTimeHms(int* hour, int* minute, float* second) {
  int wholeSecond = 0;
  int hundredths = 0;
  ClockGetTime(hour, minute, &wholeSecond, &hundredths);
  *second = SecondsWithHundredths(wholeSecond, hundredths);
}

void SetTimeHms(int hour, int minute, int second, int function) {
  // Another function number would be another DOS call (4Ch ends the
  // program): only setting the time is this routine's business.
  if (function != DosSetTime) return;
  (void)ClockSetTime(hour, minute, second, 0);
}

void GetDateYmd(int* year, int* month, int* day) { ClockGetDate(year, month, day); }

void GetDrive(int* drive) { *drive = GetCurrentDrive(); }

void SetDrive(int drive) { SetCurrentDrive(drive); }

int PrinterReady() {
  constexpr int secondPrinter = 1;
  return (PrinterInitialise(secondPrinter) & PrinterTimeOut) == 0 ? 1 : 0;
}

void PrintText(const char* text) {
  if (text != nullptr) PrinterWrite(text);
}
