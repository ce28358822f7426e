#include "station/dos_services.h"

#include "platform/drives.h"
#include "platform/printer.h"
#include "platform/system_clock.h"

namespace {

// A reading of the clock as DOS function 2Ch gives it.
struct DosTime {
  int hour, minute, second, hundredths;
};

DosTime Now() {
  DosTime t{};
  ClockGetTime(&t.hour, &t.minute, &t.second, &t.hundredths);
  return t;
}

// The second of a DOS time with its hundredths: the float factor 0.01f, as
// the time services have always computed it.
float SecondsWithHundredths(int second, int hundredths) {
  return static_cast<float>(second) + static_cast<float>(hundredths) * 0.01f;
}

}  // namespace

int GetTimeOfDayCs() {
  const DosTime t = Now();
  return 360000 * t.hour + 6000 * t.minute + 100 * t.second + t.hundredths;
}

float GetSecondsOfMinute() {
  const DosTime t = Now();
  return SecondsWithHundredths(t.second, t.hundredths);
}

void GetTimeHms(int* hour, int* minute, float* second) {
  const DosTime t = Now();
  *hour = t.hour;
  *minute = t.minute;
  *second = SecondsWithHundredths(t.second, t.hundredths);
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
