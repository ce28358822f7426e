#include "ephemeris/night_report.h"

#include <cmath>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/calendar.h"
#include "ephemeris/night_events.h"
#include "tool/console/messages.h"

namespace {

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

}  // namespace

int ComputeSunAndMoon(PlateSolution* plate) {
  if (SolarAltitudeMode != 0) {
    ReportMessage("\nComputing Solar altitude ... ");
  } else {
    ReportMessage("Computing position of Moon and Sun ... ");
  }

  // The window; its middle decides the date of the events.
  int year = ObservationDate.Year, month = ObservationDate.Month, day = ObservationDate.Day;
  if (DayOfYear(day, month, year) == -1) {
    ReportMessage("\nERROR: Invalid observation date in ComputeSunAndMoon.\n");
    return 0;
  }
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
  double centreRa = plate->CenterRa * HoursPerRadian + (jdMid - jdReference) * (1.0 + SiderealExcess) * 24.0;
  if (centreRa < 0.0) centreRa += 24.0 * std::ceil(-centreRa / 24.0);
  if (centreRa >= 24.0) centreRa -= 24.0 * std::floor(centreRa / 24.0);

  double moonRise = 0.0, moonSet = 0.0, moonTransit = 0.0, culmination = 0.0, approachTime = 0.0,
         approachDistance = 0.0, phase = 0.0, sunRise = 0.0, sunSet = 0.0, dusk = 0.0, dawn = 0.0,
         solarAltitude = 0.0;
  const double start = day + t0 / 24.0;
  const double end = day + tEnd / 24.0;
  if (ComputeNightEvents(year, month, start, end, SunAltitudeLimit, plate->Longitude, plate->Latitude,
                         centreRa, plate->CenterDe * DegreesPerRadian, &moonRise, &moonSet, &moonTransit,
                         &culmination, &approachTime, &approachDistance, &phase, &sunRise, &sunSet, &dusk,
                         &dawn, &solarAltitude) == 0) {
    return 0;
  }

  // Dawn after dusk, for real day numbers only: a sentinel stays as it is.
  if (IsRealDayNumber(dusk) && IsRealDayNumber(dawn)) {
    if (dawn < dusk) dawn += 1.0;
    if (dawn - dusk > 1.0) dawn -= 1.0;
  }

  const double* events[] = {&moonRise, &moonSet, &sunRise, &sunSet, &dusk, &dawn};
  const char* const failures[] = {"\nERROR: Can't compute the rising time of the Moon!\n",
                                  "\nERROR: Can't compute the setting time of the Moon!\n",
                                  "\nERROR: Can't compute the rising time of the Sun!\n",
                                  "\nERROR: Can't compute the setting time of the Sun!\n",
                                  "\nERROR: Can't compute the dusk time!\n",
                                  "\nERROR: Can't compute the dusk time!\n"};
  if (const char* failure = FailedEvent(events, failures, 6)) {
    ReportMessage("%s", failure);
    return 0;
  }
  ReportMessage("ok!\n");

  const int limit = SunAltitudeLimit;
  if (SolarAltitudeMode != 0) {
    ReportMessage("Current Solar altitude is %.0f\xF8.\n", solarAltitude);
    if (dusk > 99.0) {
      ReportMessage("ERROR: The Sun is always above an altitude of %i\xF8!\n", limit);
      return 0;
    }
    if (dusk < 0.0) {
      ReportMessage("The Sun does not reach an altitude of %i\xF8.\n\n", limit);
      return 0;
    }
    if (limit > solarAltitude) {  // already below the limit
      ReportMessage("\n");
      SolarAltitudeMode = 0;
      return 1;
    }
    const Clock reach = ClockOf(dusk);
    SolarLimitTime = {reach.Hour, reach.Minute};
    ReportMessage("At %02i:%02i the Sun reaches %i\xF8 altitude.\n", reach.Hour, reach.Minute, limit);
    return 1;
  }

  ReportMessage("\n");
  const char sign = phase > 0.0 ? '+' : '-';
  const double fraction = std::fabs(phase);
  if (moonRise < 0.0) {
    ReportMessage("The Moon (phase=%c%.2f) does not rise above the horizon.\n", sign, fraction);
  } else {
    const Clock rise = ClockOf(moonRise), set = ClockOf(moonSet), transit = ClockOf(moonTransit);
    if (moonRise > 99.0) {
      ReportMessage("The Moon (phase=%c%.2f) is always above the horizon.\n", sign, fraction);
    } else if (moonRise >= moonSet) {
      ReportMessage("The Moon (phase=%c%.2f) sets at %02i:%02i and rises at %02i:%02i.\n", sign, fraction,
                    set.Hour, set.Minute, rise.Hour, rise.Minute);
    } else {
      ReportMessage("The Moon (phase=%c%.2f) rises at %02i:%02i and sets at %02i:%02i.\n", sign, fraction,
                    rise.Hour, rise.Minute, set.Hour, set.Minute);
    }
    ReportMessage("It culminates %02i:%02i at %.1f\xF8 altitude.\n", transit.Hour, transit.Minute,
                  culmination);
    if (OperationMode == 0) {
      if (approachDistance < 0.0) {
        ReportMessage("The Moon is always below the horizon during the observation.\n");
      } else {
        const Clock closest = ClockOf(approachTime);
        ReportMessage("Closest approach to the center of field of view: %.1f\xF8 at %02i:%02i\n",
                      approachDistance, closest.Hour, closest.Minute);
        if (MinMoonDistance > approachDistance) {
          ReportMessage("ERROR: The Moon approaches the field of view closer than %i\xF8!\n",
                        MinMoonDistance);
          return 0;
        }
      }
    }
  }

  if (sunRise > 99.0) {
    ReportMessage("ERROR: The Sun is circumpolar!\n");
    return 0;
  }
  if (sunRise < 0.0) {
    ReportMessage("The Sun does not rise above the horizon.\n");
  } else {
    const Clock set = ClockOf(sunSet), rise = ClockOf(sunRise);
    ReportMessage("The Sun sets at %02i:%02i and rises at %02i:%02i.\n", set.Hour, set.Minute, rise.Hour,
                  rise.Minute);
  }
  // The dark span needs both ends.
  if (dusk > 99.0 || dawn > 99.0) {
    ReportMessage("ERROR: It is always above an altitude of %i\xF8!\n", limit);
    return 0;
  }
  if (dusk < 0.0 || dawn < 0.0) {
    ReportMessage("It does not reach an altitude of %i\xF8.\n\n", limit);
    return 0;
  }
  const Clock duskClock = ClockOf(dusk), dawnClock = ClockOf(dawn);
  ReportMessage("Between %02i:%02i and %02i:%02i it is below %i\xF8 altitude.\n\n", duskClock.Hour,
                duskClock.Minute, dawnClock.Hour, dawnClock.Minute, limit);

  // The recognition ends at dawn at the latest.
  const bool endCorrected = day + tEnd / 24.0 > dawn;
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
  const double darkMiddle = (dusk + dawn) / 2.0;
  const double restart = restartOfDay + std::floor(darkMiddle - restartOfDay + 0.5);
  if ((restart < dusk || restart > dawn) && RestartTimeCheck != 0) {
    RecognitionRestartTime = {duskClock.Hour, duskClock.Minute, 0};
    ReportMessage("Recognition restart time is corrected to %02i:%02i!\n\n", duskClock.Hour,
                  duskClock.Minute);
    FormatMessage(endCorrected ? "WARNING3" : "WARNING2");
  }
  return 1;
}
