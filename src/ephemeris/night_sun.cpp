#include "ephemeris/night_sun.h"

#include <algorithm>
#include <cmath>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/night_altitude.h"
#include "ephemeris/night_events.h"
#include "ephemeris/nutation.h"
#include "ephemeris/sun_moon.h"

namespace night_engine {
namespace {

// Altitude of the Sun's centre at rising and setting, radians.
constexpr double kSunRiseAltitude = -0.0145;

// A track's crossing is moved onto the model's own within this, radians.
constexpr double kModelTolerance = 1e-6;

// A crossing of h0 found on the Sun's track, moved onto the model's own
// crossing by Newton's steps with the track's rate (each at most a minute,
// where the Sun barely moves) and checked there: day number, or
// EventNotFound when it is no crossing in direction `rising` at that
// instant or was moved out of the day numbers.  A sentinel passes
// unchanged.
double OnModel(const AltitudeModel& model, const SunTrack& track, double t, double h0, bool rising) {
  if (!IsDayNumber(t)) return t;
  double h = model.Altitude(t);
  for (int step = 0; step < 3 && std::fabs(h - h0) > kModelTolerance; ++step) {
    const double rate =
        (track.Altitude(t + kCrossingStep) - track.Altitude(t - kCrossingStep)) / (2.0 * kCrossingStep);
    if (rate == 0.0) break;
    t -= std::clamp((h - h0) / rate, -kCrossingStep, kCrossingStep);
    h = model.Altitude(t);
  }
  return model.Crosses(t, h, h0, rising) && IsDayNumber(t) ? t : EventNotFound;
}

// The Sun's first crossing of `limit` (radians) downwards at or after
// `start` on the model, a day number, or EventNotFound.  A crossing of the
// track lies up to OnModel's reach (three steps) from the model's: one that
// early before the start is taken when the model's lies at or after it (or
// is the crossing at the start that the Sun above the limit there tells), so
// that a start seconds before the sinking gets that very sinking, not the
// next day's.  Otherwise the first crossing of the track at or after the
// start, moved onto the model.  dark: the crossings of the limit; trackDusk,
// dusk: the dark span's start on the track and on the model.
double FirstDescent(const AltitudeModel& sun, const SunTrack& track, AltitudeCrossings& dark, double start,
                    double limit, double trackDusk, double dusk) {
  const auto onModel = [&](double t) { return t == trackDusk ? dusk : OnModel(sun, track, t, limit, false); };
  const double early = std::max(kFirstDayNumber, start - 3.0 * kCrossingStep);
  if (early < dark.First()) dark.Cover(early, dark.Last());
  // Minutes before the start: a crossing or two where the Sun grazes the limit.
  double from = early;
  for (int crossings = 0; crossings < 8; ++crossings) {
    const double before = dark.After(from, false);
    if (IsMissing(before) || before >= start) break;
    // With the Sun above the limit at the start, a crossing that its
    // precision (kModelTolerance) puts a hair before the start is at it.
    const double t = onModel(before);
    if (IsDayNumber(t) && (t >= start || (t > start - kCrossingStep && sun.Altitude(start) > limit))) {
      return std::max(t, start);
    }
    from = std::nextafter(before, kLastDayNumber);
  }
  const double first = WidenAfter(dark, start, false, kLastDayNumber);
  return IsMissing(first) ? EventNotFound : onModel(first);
}

}  // namespace

double SunAltitudeAtStart(const Night& night) {
  const double tStart = JulianCenturies(JulianDay(night.Year, night.Month, night.Start));
  double deltaPsi = 0.0, deltaEpsilon = 0.0;
  Nutation(tStart, &deltaPsi, &deltaEpsilon);
  const double siderealStart =
      MeanSiderealTime(tStart) + deltaPsi * std::cos(MeanObliquity(tStart)) + night.SiteLongitude;
  const DayGrid startGrid = GridOf(night.Year, night.Month, night.Start);
  EclipticPosition sunStart{};
  SunGeometric(startGrid.DynamicalT0, kEarth, &sunStart);
  double sunRa = 0.0, sunDe = 0.0, azimuth = 0.0, sunAltitude = 0.0;
  EclipticToEquatorial(sunStart.Longitude + night.DeltaPsi, sunStart.Latitude, startGrid.Obliquity, &sunRa,
                       &sunDe);
  EquatorialToHorizontal(sunRa, sunDe, siderealStart, night.Phi, &azimuth, &sunAltitude);
  return sunAltitude;
}

double SunAltitudeAt(const Night& night, double t) {
  const AltitudeModel sun(false, night.Year, night.Month, night.SiteLongitude, night.Phi, night.DeltaPsi);
  return sun.Altitude(t);
}

SunEvents SunEventsNear(const Night& night, int sunAltitudeLimit, double* descent) {
  const double limit = sunAltitudeLimit * RadiansPerDegree;
  const AltitudeModel sun(false, night.Year, night.Month, night.SiteLongitude, night.Phi, night.DeltaPsi);
  const int day = static_cast<int>(std::floor(night.Mid));
  const SunTrack track(sun, day - 1, day + 1);
  AltitudeCrossings dark = CrossingsNear(night, track, limit);
  const Span darkSpan = EventsOfSpan(dark, SpanNear(dark, night.Mid), night);
  // The point of the dark span nearest the middle.
  double around = night.Mid;
  if (IsDayNumber(darkSpan.Down)) around = std::max(around, darkSpan.Down);
  if (IsDayNumber(darkSpan.Up)) around = std::min(around, darkSpan.Up);
  AltitudeCrossings belowHorizon = CrossingsNear(night, track, kSunRiseAltitude);
  const Span horizonSpan = EventsOfSpan(belowHorizon, SpanNear(belowHorizon, around), night);
  const SunEvents events{OnModel(sun, track, horizonSpan.Up, kSunRiseAltitude, true),
                         OnModel(sun, track, horizonSpan.Down, kSunRiseAltitude, false),
                         OnModel(sun, track, darkSpan.Down, limit, false),
                         OnModel(sun, track, darkSpan.Up, limit, true)};
  if (descent != nullptr) {
    *descent = FirstDescent(sun, track, dark, night.Start, limit, darkSpan.Down, events.Dusk);
  }
  return events;
}

}  // namespace night_engine
