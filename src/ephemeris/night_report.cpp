#include "ephemeris/night_report.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/calendar.h"
#include "ephemeris/night_events.h"
#include "tool/console/messages.h"

namespace {

// The last day number a window may reach: the night engine's last.
constexpr double kLastWindowDay = 99.0;
// The years of an observation date: within the night engine's years
// (-10000 to 10000), with room for the next year of a window over New
// Year's midnight and for the earlier year of a count from earlier months.
constexpr int kFirstYear = -9999;
constexpr int kLastYear = 9999;

// Time of day of a day number, minutes cut.
struct Clock {
  int Hour;
  int Minute;
};

Clock ClockOf(double dayNumber) {
  const double hours = 24.0 * (dayNumber - std::floor(dayNumber));
  const double hour = std::floor(hours);
  return {static_cast<int>(hour), static_cast<int>(std::floor(60.0 * (hours - hour)))};
}

// A day number that is no sentinel.
bool IsRealDayNumber(double x) { return x >= 0.0 && x <= 99.0; }

// Hours of a time of day.
double HoursOf(int hour, int minute, double second) { return hour + minute / 60.0 + second / 3600.0; }

// The first event that did not converge, as its message; null when none.
const char* FailedEvent(const double* events[], const char* const messages[], int count) {
  for (int k = 0; k < count; ++k) {
    if (*events[k] == EventNotFound) return messages[k];
  }
  return nullptr;
}

// The observation window of the settings, on the day of its middle.
struct Window {
  int Year, Month;
  double Start, End;  // day numbers of the month
  double CentreRa;    // the field's centre at the middle, hours [0, 24)

  double Mid() const { return (Start + End) / 2.0; }
};

// The first setting or plate field that the report cannot work with, as
// its message; null when all can be used.
const char* InvalidSetting(const PlateSolution& plate) {
  if (DayOfYear(ObservationDate.Day, ObservationDate.Month, ObservationDate.Year) == -1 ||
      ObservationDate.Year < kFirstYear || ObservationDate.Year > kLastYear) {
    return "\nERROR: Invalid observation date in ComputeSunAndMoon.\n";
  }
  if (!std::isfinite(ObservationTime.Second)) {
    return "\nERROR: Invalid observation time in ComputeSunAndMoon.\n";
  }
  if (!(ObservationDuration >= 0.0F) || !std::isfinite(ObservationDuration)) {
    return "\nERROR: Invalid observation duration in ComputeSunAndMoon.\n";
  }
  if (!std::isfinite(plate.Longitude)) return "\nERROR: Invalid site longitude in ComputeSunAndMoon.\n";
  if (!(std::fabs(plate.Latitude) <= 90.0F)) return "\nERROR: Invalid site latitude in ComputeSunAndMoon.\n";
  if (!std::isfinite(plate.CenterRa) || !std::isfinite(plate.CenterDe)) {
    return "\nERROR: Invalid field centre in ComputeSunAndMoon.\n";
  }
  return nullptr;
}

// The window's day numbers must lie within those of the night engine: a
// time of day or a duration that puts them outside, as its message; null
// when they lie within.
const char* InvalidWindow(const Window& w) {
  if (!(w.Start >= 0.0 && w.Start <= kLastWindowDay)) {
    return "\nERROR: Invalid observation time in ComputeSunAndMoon.\n";
  }
  if (!(w.End <= kLastWindowDay)) return "\nERROR: Invalid observation duration in ComputeSunAndMoon.\n";
  return nullptr;
}

// Days of a month, Gregorian as JulianDay counts them.
int DaysIn(int year, int month) {
  const int nextYear = month == 12 ? year + 1 : year, nextMonth = month == 12 ? 1 : month + 1;
  return static_cast<int>(JulianDay(nextYear, nextMonth, 1.0) - JulianDay(year, month, 1.0));
}

// year, month: in and out, moved by `months` (negative: back).
void StepMonths(int* year, int* month, int months) {
  const int index = *year * 12 + (*month - 1) + months;
  *year = static_cast<int>(std::floor(index / 12.0));
  *month = index - *year * 12 + 1;
}

// The same window counted in day numbers of the month `months` months before
// its own.
Window CountedFrom(const Window& w, int months) {
  Window earlier = w;
  StepMonths(&earlier.Year, &earlier.Month, -months);
  const double shift = JulianDay(w.Year, w.Month, 0.0) - JulianDay(earlier.Year, earlier.Month, 0.0);
  earlier.Start += shift;
  earlier.End += shift;
  return earlier;
}

// An event's time of day as printed ("hh:mm", minutes cut), followed by its
// UT date (" on yyyy-mm-dd") when it lies on another date than the window's
// middle, the day before or the day after.
struct EventTime {
  char Text[32];
};

EventTime TimeOf(const Window& w, double dayNumber) {
  EventTime time{};
  const Clock clock = ClockOf(dayNumber);
  const double day = std::floor(dayNumber);
  if (std::fabs(day - std::floor(w.Mid())) <= 1.0) {
    std::snprintf(time.Text, sizeof time.Text, "%02i:%02i", clock.Hour, clock.Minute);
    return time;
  }
  int year = w.Year, month = w.Month, date = static_cast<int>(day);
  while (date < 1) {
    StepMonths(&year, &month, -1);
    date += DaysIn(year, month);
  }
  while (date > DaysIn(year, month)) {
    date -= DaysIn(year, month);
    StepMonths(&year, &month, 1);
  }
  std::snprintf(time.Text, sizeof time.Text, "%02i:%02i on %04i-%02i-%02i", clock.Hour, clock.Minute, year,
                month, date);
  return time;
}

// From the observation date (valid), time and duration; the plate gives the
// field's centre at the reference instant.
Window WindowFromSettings(const PlateSolution& plate) {
  int year = ObservationDate.Year, month = ObservationDate.Month, day = ObservationDate.Day;
  const double duration = ObservationDuration;
  double t0 = HoursOf(ObservationTime.Hour, ObservationTime.Minute, ObservationTime.Second);
  double tEnd = t0 + duration;
  if (t0 + duration / 2.0 >= 24.0) {
    t0 -= 24.0;
    tEnd -= 24.0;
    NextDay(&year, &month, &day);
  }

  // The field's centre at the middle of the window: a camera fixed on the
  // ground sees the sky turn by the sidereal time since the reference.
  const double jdMid = JulianDay(year, month, day + t0 / 24.0 + duration / 48.0);
  const double jdReference =
      JulianDay(ReferenceDate.Year, ReferenceDate.Month,
                ReferenceDate.Day + ReferenceTime.Hour / 24.0 + ReferenceTime.Minute / 1440.0);
  double centreRa = plate.CenterRa * HoursPerRadian + (jdMid - jdReference) * (1.0 + SiderealExcess) * 24.0;
  if (centreRa < 0.0) centreRa += 24.0 * std::ceil(-centreRa / 24.0);
  if (centreRa >= 24.0) centreRa -= 24.0 * std::floor(centreRa / 24.0);
  return {year, month, day + t0 / 24.0, day + tEnd / 24.0, centreRa};
}

// The night's events around the window, as ComputeNightEvents gives them.
struct NightEvents {
  double MoonRise, MoonSet, MoonTransit;  // day numbers or sentinels
  double Culmination;                     // the Moon's altitude at its transit, degrees
  double ApproachTime;                    // day number
  double ApproachDistance;                // degrees, negative while the Moon is below
  double Phase;                           // the Moon's illuminated fraction, negative while waning
  double SunRise, SunSet, Dusk, Dawn;     // day numbers or sentinels
  double SolarAltitude;                   // at the start, degrees (the Sun of 0h turned to the start)
  double Descent;                         // the Sun's first sinking to the limit after the start (solar mode)
  double StartAltitude;                   // the Sun at the start itself, degrees (solar mode)
};

// The events of the window, dawn put after dusk (and in solar mode the
// Sun's altitude at the start and its first sinking to the limit after it);
// false when the planetary series cannot be loaded.
bool EventsOf(const Window& w, const PlateSolution& plate, NightEvents* e) {
  if (ComputeNightEvents(w.Year, w.Month, w.Start, w.End, SunAltitudeLimit, plate.Longitude, plate.Latitude,
                         w.CentreRa, plate.CenterDe * DegreesPerRadian, &e->MoonRise, &e->MoonSet,
                         &e->MoonTransit, &e->Culmination, &e->ApproachTime, &e->ApproachDistance, &e->Phase,
                         &e->SunRise, &e->SunSet, &e->Dusk, &e->Dawn, &e->SolarAltitude,
                         SolarAltitudeMode != 0 ? &e->Descent : nullptr,
                         SolarAltitudeMode != 0 ? &e->StartAltitude : nullptr) == 0) {
    return false;
  }
  // Dawn after dusk, for real day numbers only: a sentinel stays as it is.
  // The engine gives both ends of one span below the limit, so dawn already
  // follows dusk; a span longer than a day is a polar night's own and keeps
  // its dawn.
  if (IsRealDayNumber(e->Dusk) && IsRealDayNumber(e->Dawn) && e->Dawn < e->Dusk) e->Dawn += 1.0;
  return true;
}

// Whether an event that the report needs could not be found.
bool AnyNotFound(const NightEvents& e) {
  for (const double event : {e.MoonRise, e.MoonSet, e.SunRise, e.SunSet, e.Dusk, e.Dawn}) {
    if (event == EventNotFound) return true;
  }
  return false;
}

// The events of the window *w.  The engine finds no event before day
// number 0 of the month it counts in, and an event of a polar night can lie
// weeks before the window's month: where one is not found, the window is
// counted from one month earlier, then two, ..., as long as its day numbers
// stay within the engine's; the first count that finds every event is
// taken, with *w in its day numbers (only times of day are printed, and
// comparisons hold in any count).  Otherwise the events of the window's own
// month stay.  False when the planetary series cannot be loaded.
bool EventsCountedToReach(Window* w, const PlateSolution& plate, NightEvents* e) {
  if (!EventsOf(*w, plate, e)) return false;
  for (int months = 1; AnyNotFound(*e); ++months) {
    const Window earlier = CountedFrom(*w, months);
    if (earlier.End > kLastWindowDay) break;
    NightEvents found{};
    if (!EventsOf(earlier, plate, &found)) return false;
    if (!AnyNotFound(found)) {
      *w = earlier;
      *e = found;
    }
  }
  return true;
}

// The report of the solar altitude mode: the Sun's altitude at the start
// (its position at that very instant, on which every crossing is found)
// and, above the limit, the first time after the start at which it sinks to
// the limit, kept in SolarLimitTime; the mode is left when the Sun is
// already below the limit at the start.  Returns 1, or 0 when the limit is
// never crossed.
int ReportSolarAltitude(const Window& w, const NightEvents& e) {
  const int limit = SunAltitudeLimit;
  ReportMessage("Current Solar altitude is %.0f\xF8.\n", e.StartAltitude);
  if (e.Dusk > 99.0) {
    ReportMessage("ERROR: The Sun is always above an altitude of %i\xF8!\n", limit);
    return 0;
  }
  if (e.Dusk < 0.0) {
    ReportMessage("The Sun does not reach an altitude of %i\xF8.\n\n", limit);
    return 0;
  }
  if (limit > e.StartAltitude) {  // already below the limit
    ReportMessage("\n");
    SolarAltitudeMode = 0;
    return 1;
  }
  // Above the limit at the start, and it does not sink to it as far as day
  // numbers reach.
  if (!IsRealDayNumber(e.Descent)) {
    ReportMessage("ERROR: The Sun is always above an altitude of %i\xF8!\n", limit);
    return 0;
  }
  const Clock reach = ClockOf(e.Descent);
  SolarLimitTime = {reach.Hour, reach.Minute};
  ReportMessage("At %s the Sun reaches %i\xF8 altitude.\n", TimeOf(w, e.Descent).Text, limit);
  return 1;
}

// The Moon's lines of the report; false after the error of a Moon that
// comes nearer the field of view than MinMoonDistance.
bool ReportMoon(const Window& w, const NightEvents& e) {
  const char sign = e.Phase > 0.0 ? '+' : '-';
  const double fraction = std::fabs(e.Phase);
  if (e.MoonRise < 0.0) {
    ReportMessage("The Moon (phase=%c%.2f) does not rise above the horizon.\n", sign, fraction);
    return true;
  }
  if (e.MoonRise > 99.0) {
    ReportMessage("The Moon (phase=%c%.2f) is always above the horizon.\n", sign, fraction);
  } else if (e.MoonRise >= e.MoonSet) {
    ReportMessage("The Moon (phase=%c%.2f) sets at %s and rises at %s.\n", sign, fraction,
                  TimeOf(w, e.MoonSet).Text, TimeOf(w, e.MoonRise).Text);
  } else {
    ReportMessage("The Moon (phase=%c%.2f) rises at %s and sets at %s.\n", sign, fraction,
                  TimeOf(w, e.MoonRise).Text, TimeOf(w, e.MoonSet).Text);
  }
  ReportMessage("It culminates %s at %.1f\xF8 altitude.\n", TimeOf(w, e.MoonTransit).Text, e.Culmination);
  if (OperationMode != 0) return true;
  if (e.ApproachDistance < 0.0) {
    ReportMessage("The Moon is always below the horizon during the observation.\n");
    return true;
  }
  ReportMessage("Closest approach to the center of field of view: %.1f\xF8 at %s\n", e.ApproachDistance,
                TimeOf(w, e.ApproachTime).Text);
  if (MinMoonDistance > e.ApproachDistance) {
    ReportMessage("ERROR: The Moon approaches the field of view closer than %i\xF8!\n", MinMoonDistance);
    return false;
  }
  return true;
}

// The Sun's lines and the dark span below the altitude limit; false when
// there is no dark span (a circumpolar Sun, or the limit never crossed).
bool ReportSun(const Window& w, const NightEvents& e) {
  const int limit = SunAltitudeLimit;
  if (e.SunRise > 99.0) {
    ReportMessage("ERROR: The Sun is circumpolar!\n");
    return false;
  }
  if (e.SunRise < 0.0) {
    ReportMessage("The Sun does not rise above the horizon.\n");
  } else {
    ReportMessage("The Sun sets at %s and rises at %s.\n", TimeOf(w, e.SunSet).Text,
                  TimeOf(w, e.SunRise).Text);
  }
  // The dark span needs both ends.
  if (e.Dusk > 99.0 || e.Dawn > 99.0) {
    ReportMessage("ERROR: It is always above an altitude of %i\xF8!\n", limit);
    return false;
  }
  if (e.Dusk < 0.0 || e.Dawn < 0.0) {
    ReportMessage("It does not reach an altitude of %i\xF8.\n\n", limit);
    return false;
  }
  ReportMessage("Between %s and %s it is below %i\xF8 altitude.\n\n", TimeOf(w, e.Dusk).Text,
                TimeOf(w, e.Dawn).Text, limit);
  return true;
}

// The recognition ends at dawn at the latest; its restart time of day lies
// within the dark span (real dusk and dawn day numbers), else it is moved to
// dusk.  Each correction is reported with its warning.
void CorrectRecognitionTimes(const Window& w, const NightEvents& e) {
  const Clock duskClock = ClockOf(e.Dusk), dawnClock = ClockOf(e.Dawn);
  const bool endCorrected = w.End > e.Dawn;
  if (endCorrected) {
    RecognitionEndTime = {dawnClock.Hour, dawnClock.Minute, 0};
    ReportMessage("Recognition end time is corrected to %02i:%02i!\n\n", dawnClock.Hour, dawnClock.Minute);
    FormatMessage("WARNING1");
  }

  // The restart time of day is taken on the day that puts it nearest the
  // middle of the dark span, and moved to dusk when it lies outside.
  const double restartOfDay =
      HoursOf(RecognitionRestartTime.Hour, RecognitionRestartTime.Minute, RecognitionRestartTime.Second) /
      24.0;
  const double darkMiddle = (e.Dusk + e.Dawn) / 2.0;
  const double restart = restartOfDay + std::floor(darkMiddle - restartOfDay + 0.5);
  if ((restart < e.Dusk || restart > e.Dawn) && RestartTimeCheck != 0) {
    RecognitionRestartTime = {duskClock.Hour, duskClock.Minute, 0};
    ReportMessage("Recognition restart time is corrected to %02i:%02i!\n\n", duskClock.Hour,
                  duskClock.Minute);
    FormatMessage(endCorrected ? "WARNING3" : "WARNING2");
  }
}

}  // namespace

int ComputeSunAndMoon(PlateSolution* plate) {
  if (SolarAltitudeMode != 0) {
    ReportMessage("\nComputing Solar altitude ... ");
  } else {
    ReportMessage("Computing position of Moon and Sun ... ");
  }

  // The window; its middle decides the date of the events.
  if (const char* invalid = InvalidSetting(*plate)) {
    ReportMessage("%s", invalid);
    return 0;
  }
  Window window = WindowFromSettings(*plate);
  if (const char* invalid = InvalidWindow(window)) {
    ReportMessage("%s", invalid);
    return 0;
  }
  NightEvents events{};
  if (!EventsCountedToReach(&window, *plate, &events)) return 0;

  const double* failing[] = {&events.MoonRise, &events.MoonSet, &events.SunRise,
                             &events.SunSet,   &events.Dusk,    &events.Dawn};
  const char* const failures[] = {"\nERROR: Can't compute the rising time of the Moon!\n",
                                  "\nERROR: Can't compute the setting time of the Moon!\n",
                                  "\nERROR: Can't compute the rising time of the Sun!\n",
                                  "\nERROR: Can't compute the setting time of the Sun!\n",
                                  "\nERROR: Can't compute the dusk time!\n",
                                  "\nERROR: Can't compute the dusk time!\n"};
  if (const char* failure = FailedEvent(failing, failures, 6)) {
    ReportMessage("%s", failure);
    return 0;
  }
  ReportMessage("ok!\n");

  if (SolarAltitudeMode != 0) return ReportSolarAltitude(window, events);
  ReportMessage("\n");
  if (!ReportMoon(window, events) || !ReportSun(window, events)) return 0;
  CorrectRecognitionTimes(window, events);
  return 1;
}
