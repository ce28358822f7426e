/*
 * Builds the Night record for one window and runs the search for crossings of one altitude around
 * it. CrossingsNear sets the first stretch, SpanNear picks the span below the altitude around a
 * point, and EventsOfSpan turns that span's ends into events. When only one end is found,
 * EventsOfSpan widens the stretch a day at a time through WidenBefore or WidenAfter. One
 * AltitudeCrossings object is passed through all these calls and re-covered in place, so each call
 * works on the stretch the calls before it left.
 */
#include "ephemeris/night_search.h"

#include <algorithm>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/night_events.h"
#include "ephemeris/nutation.h"

namespace night_engine {

// Nutation is computed once, at the window's middle, and every phase reads it from here; for a
// window from 10.8 to 11.3, Mid is 11.05.
Night NightOf(int year, int month, double start, double end, double longitude, double latitude) {
  Night night{};
  night.Year = year;
  night.Month = month;
  night.Start = start;
  night.End = end;
  night.Phi = latitude * RadiansPerDegree;
  night.SiteLongitude = longitude * RadiansPerDegree;
  night.WestLongitude = -night.SiteLongitude;
  night.Mid = (start + end) / 2.0;
  night.TMid = JulianCenturies(JulianDay(year, month, night.Mid));
  Nutation(night.TMid, &night.DeltaPsi, &night.DeltaEpsilon);
  return night;
}

// Only one instant is sampled, so this holds only when nothing crosses the altitude inside the
// window and the body therefore keeps one side throughout.
double SideThroughWindow(const AltitudeCrossings& c, const Night& night) {
  return c.Height(night.Start) < 0.0 ? EventAlwaysBelow : EventAlwaysAbove;
}

// For Start 10.8, End 11.3 and Mid 11.05, the stretch is [9.55, 12.55]; a window longer than three
// days is covered whole.
AltitudeCrossings CrossingsNear(const Night& night, const AltitudeCurve& curve, double h0) {
  return {curve, h0, std::max(kFirstDayNumber, std::min(night.Start, night.Mid - kNear)),
          std::min(kLastDayNumber, std::max(night.End, night.Mid + kNear))};
}

// steps is ceil(First − bound); for First 9.55 and bound 0 that is 10 one-day steps, and the last
// one stops at 0.
double WidenBefore(AltitudeCrossings& c, double t, bool rising, double bound) {
  double found = c.Before(t, rising);
  for (int steps = DaysBetween(bound, c.First()); IsMissing(found) && steps > 0; --steps) {
    c.Cover(std::max(bound, c.First() - 1.0), c.Last());
    found = c.Before(t, rising);
  }
  return found;
}

double WidenAfter(AltitudeCrossings& c, double t, bool rising, double bound) {
  double found = c.After(t, rising);
  for (int steps = DaysBetween(c.Last(), bound); IsMissing(found) && steps > 0; --steps) {
    c.Cover(c.First(), std::min(bound, c.Last() + 1.0));
    found = c.After(t, rising);
  }
  return found;
}

Span SpanNear(AltitudeCrossings& c, double p) {
  c.Cover(std::max(kFirstDayNumber, p - kNear), std::min(kLastDayNumber, p + kNear));
  // Below the altitude at p, the span runs from the last sinking before p to the first rising
  // after it.
  if (c.Height(p) < 0.0) return {c.Before(p, false), c.After(p, true)};
  const double up = c.Before(p, true), down = c.After(p, false);
  if (IsMissing(up) && IsMissing(down)) return {kMissing, kMissing};
  // Above at p, the nearer span wins and a tie goes to the later one: with up 10.7, p 11.0 and
  // down 11.3, both gaps are 0.3, so the span starting at 11.3 is chosen.
  if (IsMissing(up) || (!IsMissing(down) && down - p <= p - up)) return {down, c.After(down, true)};
  return {c.Before(up, false), up};
}

Span EventsOfSpan(AltitudeCrossings& c, Span span, const Night& night) {
  const bool crossesInWindow = c.AnyWithin(night.Start, night.End);
  if (crossesInWindow && IsMissing(span.Down) != IsMissing(span.Up)) {
    if (IsMissing(span.Down)) {
      span.Down = WidenBefore(c, span.Up, false, kFirstDayNumber);
    } else {
      span.Up = WidenAfter(c, span.Down, true, kLastDayNumber);
    }
  }
  if (!IsMissing(span.Down) && !IsMissing(span.Up)) return span;
  // Both ends take the same sentinel, so a caller sees the side kept through the window.
  if (!crossesInWindow) return {SideThroughWindow(c, night), SideThroughWindow(c, night)};
  return {IsMissing(span.Down) ? EventNotFound : span.Down, IsMissing(span.Up) ? EventNotFound : span.Up};
}

}  // namespace night_engine
