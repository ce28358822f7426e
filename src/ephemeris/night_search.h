// The night as the engine's phases see it, and the search for the
// crossings of an altitude around it: the stretch first searched, its
// widening a day at a time within the day numbers, and the span below the
// altitude that holds a point or lies nearest it, with its ends as events.
// Shared by the rooms of the night engine (ephemeris/night_events.h); not
// part of its interface.
#pragma once

#include <cmath>
#include <limits>

#include "ephemeris/altitude_crossings.h"

namespace night_engine {

// The night as every phase sees it: the date, the site and the window, with
// the nutation at the window's middle.
struct Night {
  int Year, Month;
  double Start, End, Mid;         // day numbers
  double TMid;                    // the middle, Julian centuries
  double Phi;                     // latitude, radians
  double SiteLongitude;           // radians, east positive
  double WestLongitude;           // radians, west positive
  double DeltaPsi, DeltaEpsilon;  // nutation at the middle, radians
};

// The night of the window [start, end] (day numbers) at longitude and
// latitude (degrees).
Night NightOf(int year, int month, double start, double end, double longitude, double latitude);

// How far around a point crossings are searched first, days: a day and a
// half either way holds the span around a night and the events nearest it.
inline constexpr double kNear = 1.5;
// Day numbers that a caller can tell from the sentinels: an event is never
// searched for outside them.
inline constexpr double kFirstDayNumber = 0.0;
inline constexpr double kLastDayNumber = 99.0;

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

inline bool IsMissing(double t) { return std::isnan(t); }

// A day number, not a sentinel.
inline bool IsDayNumber(double t) { return t >= kFirstDayNumber && t <= kLastDayNumber; }

// The sentinel of the side of the altitude that a body keeps through the
// window when it crosses it nowhere there.
double SideThroughWindow(const AltitudeCrossings& c, const Night& night);

// The stretch first searched: a day and a half either side of the middle,
// and the whole window, within the day numbers.
AltitudeCrossings CrossingsNear(const Night& night, const AltitudeCurve& curve, double h0);

// Whole days from a to b (a <= b, day numbers): the most steps of a day that
// a widening between them can take.
inline int DaysBetween(double a, double b) { return static_cast<int>(std::ceil(b - a)); }

// The latest crossing at or before t (day number) in direction `rising`,
// the stretch searched widened a day at a time down to `bound`; NaN if none.
double WidenBefore(AltitudeCrossings& c, double t, bool rising, double bound);

// The earliest at or after t, widened up to `bound`.
double WidenAfter(AltitudeCrossings& c, double t, bool rising, double bound);

// The ends of a span below the altitude: the body sinks below it at Down and
// rises above it at Up (day numbers, NaN where not found).
struct Span {
  double Down, Up;
};

// The span below the altitude that holds day number p, or, with the body
// above it at p, the nearer of the spans that end before p and begin after
// it (the later at equal distances), searched within a day and a half of p.
Span SpanNear(AltitudeCrossings& c, double p);

// A span's ends as events.  Where one end lies beyond the stretch searched
// while the body crosses the altitude inside the window, that end is
// searched for as far as day numbers reach (EventNotFound beyond).  Where it
// crosses nowhere in the window, a span that is not whole within the
// stretch gives way to the sentinel of the side the body keeps through the
// window: EventAlwaysBelow or EventAlwaysAbove for both ends.
Span EventsOfSpan(AltitudeCrossings& c, Span span, const Night& night);

}  // namespace night_engine
