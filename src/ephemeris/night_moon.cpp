#include "ephemeris/night_moon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/night_altitude.h"
#include "ephemeris/night_events.h"
#include "ephemeris/rise_set.h"
#include "ephemeris/sun_moon.h"

namespace night_engine {
namespace {

// One day in Julian centuries.
constexpr double kDay = 1.0 / 36525.0;
// The Earth's equatorial radius, km, for the Moon's horizontal parallax.
constexpr double kEarthEquatorialRadius = 6378.14;

// The Moon takes a month to pass through all its declinations: a rising or
// a setting is searched no farther from the middle than this, days.
constexpr double kMoonReach = 30.0;

// A body's right ascension and declination at 0h dynamical time of the day
// before, the day and the day after, radians.
struct GridPositions {
  double Ra[3];
  double De[3];
};

GridPositions MoonOnGrid(const DayGrid& grid) {
  GridPositions p{};
  for (int k = 0; k < 3; ++k) {
    EclipticPosition moon{};
    MoonPosition(grid.DynamicalT0 + (k - 1) * kDay, &moon);
    EclipticToEquatorial(moon.Longitude, moon.Latitude, grid.Obliquity, &p.Ra[k], &p.De[k]);
  }
  return p;
}

// One RiseTransitSet result on the grid of day number X.
struct DayEvents {
  double X;
  double Rise, Transit, Set;  // fractions of the day times 2 pi
  int Status;
};

DayEvents EventsOn(double x, const DayGrid& grid, const GridPositions& p, double h0, double westLongitude,
                   double phi) {
  DayEvents e{x, 0.0, 0.0, 0.0, RiseSetFound};
  RiseTransitSet(grid.T0, p.Ra[0], p.De[0], p.Ra[1], p.De[1], p.Ra[2], p.De[2], h0, westLongitude, phi,
                 &e.Rise, &e.Transit, &e.Set, &e.Status);
  return e;
}

// The transit of a day whose rising and setting did not converge: with an
// altitude out of reach RiseTransitSet refines the transit alone (-pi/2 is
// below the body unless latitude and declination cancel, pi/2 above it
// unless they are equal).
DayEvents TransitOn(double x, const DayGrid& grid, const GridPositions& p, double westLongitude, double phi) {
  DayEvents e = EventsOn(x, grid, p, -Pi / 2.0, westLongitude, phi);
  if (e.Status == RiseSetFound) e = EventsOn(x, grid, p, Pi / 2.0, westLongitude, phi);
  return e;
}

// The crossing in direction `rising` nearest day number mid within the
// stretch searched (the earlier at equal distances), or NaN.
double NearestTo(const AltitudeCrossings& c, double mid, bool rising) {
  const double before = c.Before(mid, rising), after = c.After(mid, rising);
  if (IsMissing(before)) return after;
  if (IsMissing(after) || mid - before <= after - mid) return before;
  return after;
}

// A rising and a setting, day numbers or sentinels.
struct RiseAndSet {
  double Rise, Set;
};

// The Moon's rising and setting nearest the middle.  One without the other
// while the Moon crosses its altitude inside the window: the other is
// searched for up to kMoonReach days from the middle (both EventNotFound
// beyond).  Crossing nowhere in the window, the Moon keeps one side through
// it, and a lone rising or setting gives way to that side's sentinel.
RiseAndSet MoonRiseAndSetNear(AltitudeCrossings& c, const Night& night) {
  const double mid = night.Mid;
  RiseAndSet events{NearestTo(c, mid, true), NearestTo(c, mid, false)};
  const bool crossesInWindow = c.AnyWithin(night.Start, night.End);
  const double first = std::max(kFirstDayNumber, mid - kMoonReach);
  const double last = std::min(kLastDayNumber, mid + kMoonReach);
  const int steps = std::max(DaysBetween(first, c.First()), DaysBetween(c.Last(), last));
  for (int step = 0; step < steps && crossesInWindow && (IsMissing(events.Rise) || IsMissing(events.Set));
       ++step) {
    c.Cover(std::max(first, c.First() - 1.0), std::min(last, c.Last() + 1.0));
    events = {NearestTo(c, mid, true), NearestTo(c, mid, false)};
  }
  if (!IsMissing(events.Rise) && !IsMissing(events.Set)) return events;
  if (crossesInWindow) return {EventNotFound, EventNotFound};
  return {SideThroughWindow(c, night), SideThroughWindow(c, night)};
}

// RiseTransitSet's status that the Moon's rising (a day number or a
// sentinel) stands for.
int StatusOf(double rise) {
  if (rise == EventAlwaysAbove) return RiseSetAlwaysAbove;
  if (rise == EventAlwaysBelow) return RiseSetAlwaysBelow;
  if (rise == EventNotFound) return RiseSetNoConvergence;
  return RiseSetFound;
}

// The Moon's transits on the UT days of the day numbers mid + k (whole k,
// so that each day's grid is taken at the middle's time of day), each
// computed once.
class MoonTransits {
 public:
  explicit MoonTransits(const Night& night) : night_(night) {}

  // The transit of the day of mid + k: day number, or NaN where the
  // iteration fails or the transit lies outside the day numbers.
  double On(int k) {
    const auto known = transits_.find(k);
    if (known != transits_.end()) return known->second;
    const double x = night_.Mid + k;
    const DayGrid grid = GridOf(night_.Year, night_.Month, x);
    const DayEvents day = TransitOn(x, grid, MoonOnGrid(grid), night_.WestLongitude, night_.Phi);
    double transit = std::floor(x) + day.Transit / TwoPi;
    if (day.Status == RiseSetNoConvergence || !IsDayNumber(transit)) transit = kMissing;
    transits_.emplace(k, transit);
    return transit;
  }

  // The transit nearest day number t among the days of mid + k for k from
  // first to last (in the order 0, -1, 1, -2, 2, ... of the distance from
  // the middle's day, the earlier at equal distances) that lies within
  // [from, to]; NaN when none does.
  double NearestWithin(int first, int last, double t, double from, double to) {
    double nearest = kMissing;
    for (int distance = 0; distance <= std::max(std::abs(first), std::abs(last)); ++distance) {
      for (const int sign : {-1, 1}) {
        const int k = sign * distance;
        if (k < first || k > last || (distance == 0 && sign == 1)) continue;
        const double transit = On(k);
        if (IsMissing(transit) || transit < from || transit > to) continue;
        if (IsMissing(nearest) || std::fabs(t - transit) < std::fabs(t - nearest)) nearest = transit;
      }
    }
    return nearest;
  }

 private:
  const Night& night_;
  std::map<int, double> transits_;
};

// The transit nearest day number t among those within [from, to] (day
// numbers), or NaN.  Transits come every 24.8 hours, so it lies within a
// day and a half of the point of [from, to] nearest t.
double NearestTransitWithin(MoonTransits& transits, const Night& night, double t, double from, double to) {
  const double near = std::clamp(t, from, to);
  const int day = static_cast<int>(std::floor(night.Mid));
  const int first = static_cast<int>(std::floor(std::max(from, near - kNear))) - day - 1;
  const int last = static_cast<int>(std::floor(std::min(to, near + kNear))) - day + 1;
  return transits.NearestWithin(first, last, t, from, to);
}

// The transit of the pass that the Moon's rising and setting describe: the
// one between them when it rises first (a pass too short to hold one: the
// transit nearest its middle); when it sets first, the nearer to the middle
// of the one of the pass that ends at the setting and the one of the pass
// that begins at the rising (the passes' other ends from `crossings`, each
// transit the one nearest the middle within its pass).  Otherwise, and with
// the Moon above the horizon through the window, the transit nearest the
// middle among those of the middle's day and the days before and after.
// EventNotFound when there is none.
double TransitOfThePass(const Night& night, const MoonEvents& moon, const AltitudeCrossings& crossings) {
  MoonTransits transits(night);
  const double mid = night.Mid;
  double transit = kMissing;
  if (moon.Status != RiseSetAlwaysAbove && moon.Rise < moon.Set) {
    transit = NearestTransitWithin(transits, night, mid, moon.Rise, moon.Set);
    if (IsMissing(transit)) {
      transit = NearestTransitWithin(transits, night, (moon.Rise + moon.Set) / 2.0, kFirstDayNumber,
                                     kLastDayNumber);
    }
  } else if (moon.Status != RiseSetAlwaysAbove) {
    const double risen = crossings.Before(moon.Set, true), setting = crossings.After(moon.Rise, false);
    const double before =
        NearestTransitWithin(transits, night, mid, IsMissing(risen) ? kFirstDayNumber : risen, moon.Set);
    const double after =
        NearestTransitWithin(transits, night, mid, moon.Rise, IsMissing(setting) ? kLastDayNumber : setting);
    transit = before;
    if (IsMissing(before) || (!IsMissing(after) && std::fabs(mid - after) < std::fabs(mid - before))) {
      transit = after;
    }
  }
  if (IsMissing(transit)) transit = transits.NearestWithin(-1, 1, mid, kFirstDayNumber, kLastDayNumber);
  return IsMissing(transit) ? EventNotFound : transit;
}

}  // namespace

// The Moon's phase and standard altitude at the middle (the Earth's series loaded).
MoonAtMiddle MoonAtMiddleOf(const Night& night) {
  EclipticPosition sunMid{}, moonMid{};
  SunGeometric(night.TMid, kEarth, &sunMid);
  MoonPosition(night.TMid, &moonMid);
  const double phase = MoonPhase(moonMid, sunMid, night.DeltaPsi);
  const double moonAltitude = MoonStandardAltitude(std::asin(kEarthEquatorialRadius / moonMid.Distance));
  return {phase, moonAltitude};
}

MoonEvents MoonEventsNear(const Night& night, double moonAltitude) {
  const int year = night.Year, month = night.Month;
  const double mid = night.Mid;
  const AltitudeModel moon(true, year, month, night.SiteLongitude, night.Phi, night.DeltaPsi);
  AltitudeCrossings crossings = CrossingsNear(night, moon, moonAltitude);
  RiseAndSet events = MoonRiseAndSetNear(crossings, night);
  if (StatusOf(events.Rise) == RiseSetFound &&
      (!moon.Crosses(events.Rise, moon.Altitude(events.Rise), moonAltitude, true) ||
       !moon.Crosses(events.Set, moon.Altitude(events.Set), moonAltitude, false))) {
    events = {EventNotFound, EventNotFound};
  }
  MoonEvents result{events.Rise, events.Set, events.Rise, StatusOf(events.Rise),
                    GridOf(year, month, mid).Obliquity};
  if (result.Status == RiseSetAlwaysBelow || result.Status == RiseSetNoConvergence) return result;
  const double transit = TransitOfThePass(night, result, crossings);
  if (transit == EventNotFound) return {EventNotFound, EventNotFound, EventNotFound, RiseSetNoConvergence, 0.0};
  result.Transit = transit;
  result.Obliquity = GridOf(year, month, mid + 1.0).Obliquity;
  return result;
}

Culmination CulminationOf(const Night& night, const MoonEvents& events, double latitude) {
  Culmination culmination{EventNotFound, 0.0};
  if (events.Status == RiseSetNoConvergence) return culmination;
  EclipticPosition moon{};
  MoonPosition(JulianCenturies(JulianDay(night.Year, night.Month, events.Transit)), &moon);
  double transitDe = 0.0;
  EclipticToEquatorial(moon.Longitude + night.DeltaPsi, moon.Latitude, events.Obliquity + night.DeltaEpsilon,
                       &culmination.Ra, &transitDe);
  culmination.Altitude = 90.0 + transitDe * DegreesPerRadian - latitude;
  if (culmination.Altitude > 90.0) culmination.Altitude = 180.0 - culmination.Altitude;
  return culmination;
}

}  // namespace night_engine
