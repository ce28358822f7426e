#include "ephemeris/night_events.h"

#include <cmath>

#include "common/units.h"
#include "ephemeris/night_altitude.h"
#include "ephemeris/night_approach.h"
#include "ephemeris/night_moon.h"
#include "ephemeris/night_search.h"
#include "ephemeris/night_sun.h"
#include "ephemeris/planet_series.h"
#include "tool/console/messages.h"

namespace {

// The years admitted: their day counts and month steps stay far within an
// int, and they hold every year in use (the positions hold for a few
// thousand years around 2000 only).
constexpr int kFirstYear = -10000;
constexpr int kLastYear = 10000;

// The first input outside what ComputeNightEvents admits, named as its
// message names it; null when all are admissible.
const char* InvalidInput(int year, int month, double start, double end, double longitude, double latitude,
                         double centreRa, double centreDec) {
  if (year < kFirstYear || year > kLastYear) return "year";
  if (month < 1 || month > 12) return "month";
  if (!night_engine::IsDayNumber(start)) return "window start";
  if (!night_engine::IsDayNumber(end) || end < start) return "window end";
  if (!std::isfinite(longitude)) return "longitude";
  if (!(std::fabs(latitude) <= 90.0)) return "latitude";
  if (!std::isfinite(centreRa)) return "centre right ascension";
  if (!std::isfinite(centreDec)) return "centre declination";
  return nullptr;
}

}  // namespace

int ComputeNightEvents(int year, int month, double start, double end, int sunAltitudeLimit, double longitude,
                       double latitude, double centreRa, double centreDec, double* moonRise, double* moonSet,
                       double* moonTransit, double* culminationAltitude, double* approachTime,
                       double* approachDistance, double* moonPhase, double* sunRise, double* sunSet,
                       double* dusk, double* dawn, double* solarAltitude, double* descent,
                       double* startAltitude) {
  if (const char* input = InvalidInput(year, month, start, end, longitude, latitude, centreRa, centreDec)) {
    ReportMessage("\nERROR: Invalid %s in ComputeNightEvents.\n", input);
    return 0;
  }
  const night_engine::Night night = night_engine::NightOf(year, month, start, end, longitude, latitude);
  AllocPlanetTerms();
  if (LoadPlanet(night_engine::kEarth) == 0) {
    FreePlanetTerms();
    return 0;
  }
  const night_engine::MoonAtMiddle moonMid = night_engine::MoonAtMiddleOf(night);
  const night_engine::MoonEvents moon = night_engine::MoonEventsNear(night, moonMid.Altitude);
  const night_engine::Culmination culmination = night_engine::CulminationOf(night, moon, latitude);
  const double sunAltitude = night_engine::SunAltitudeAtStart(night);
  const night_engine::SunEvents sun = night_engine::SunEventsNear(night, sunAltitudeLimit, descent);
  const double sunAtStart = startAltitude != nullptr ? night_engine::SunAltitudeAt(night, night.Start) : 0.0;
  // The Moon's closest approach to the field's centre while it is above the
  // horizon within the window: one span, or two when it sets and rises again.
  const night_engine::Approach approach =
      night_engine::ApproachWithin(night, night_engine::SpansAboveHorizon(night, moon), culmination.Ra,
                                   centreRa, centreDec, *approachTime);
  FreePlanetTerms();

  *moonRise = moon.Rise;
  *moonSet = moon.Set;
  *moonTransit = moon.Transit;
  *culminationAltitude = culmination.Altitude;
  *approachTime = approach.Time;
  *approachDistance = approach.Distance;
  *moonPhase = moonMid.Phase;
  *sunRise = sun.Rise;
  *sunSet = sun.Set;
  *dusk = sun.Dusk;
  *dawn = sun.Dawn;
  *solarAltitude = sunAltitude * DegreesPerRadian;
  if (startAltitude != nullptr) *startAltitude = sunAtStart * DegreesPerRadian;
  return 1;
}
