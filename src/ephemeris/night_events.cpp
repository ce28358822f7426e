#include "ephemeris/night_events.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <limits>
#include <map>

#include "calibration/geometry/sphere.h"
#include "common/units.h"
#include "ephemeris/altitude_crossings.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/nutation.h"
#include "ephemeris/planet_series.h"
#include "ephemeris/rise_set.h"
#include "ephemeris/sun_moon.h"
#include "tool/console/messages.h"

namespace {

// Dynamical time is UT + 66 s: in Julian centuries.
constexpr double kDynamicalOffset = 2.09141379572591e-08;
// One day in Julian centuries.
constexpr double kDay = 1.0 / 36525.0;
// Altitude of the Sun's centre at rising and setting, radians.
constexpr double kSunRiseAltitude = -0.0145;
// The Earth's equatorial radius, km, for the Moon's horizontal parallax.
constexpr double kEarthEquatorialRadius = 6378.14;
// Body number of the Earth in the planetary series files.
constexpr int kEarth = 3;

// The three-day grid of a day number x: the Julian centuries of 0h UT of its
// date and of 0h dynamical time, and the mean obliquity at x itself.
struct DayGrid {
  double T0;
  double DynamicalT0;
  double Obliquity;
};

// The date is floor(x), taken from the day number itself: 0h UT found from
// T by rounding would fall on the day before whenever x is exactly 0h and T
// comes out a hair short.
DayGrid GridOf(int year, int month, double x) {
  const double t = JulianCenturies(JulianDay(year, month, x));
  const double t0 = JulianCenturies(JulianDay(year, month, std::floor(x)));
  return {t0, t0 + kDynamicalOffset, MeanObliquity(t)};
}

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

// An event given must be a crossing of its altitude at the instant given by
// the body's own position there: within this tolerance, radians.
constexpr double kCrossingTolerance = 0.1 * RadiansPerDegree;
// The interval after a crossing over which its direction is taken, days (one
// minute).
constexpr double kCrossingStep = 1.0 / 1440.0;

// The Moon's geocentric right ascension and declination at T (Julian
// centuries, UT), mean equinox of date, without nutation, radians.
void MoonEquatorial(double T, double* ra, double* de) {
  EclipticPosition moon{};
  MoonPosition(T + kDynamicalOffset, &moon);
  EclipticToEquatorial(moon.Longitude, moon.Latitude, MeanObliquity(T), ra, de);
}

// The Sun's right ascension and declination at T (Julian centuries, UT), as
// the grid has them: geometric, its longitude shifted by deltaPsi, the mean
// obliquity of T; radians (the Earth's series loaded).
void SunEquatorial(double T, double deltaPsi, double* ra, double* de) {
  EclipticPosition sun{};
  SunGeometric(T + kDynamicalOffset, kEarth, &sun);
  EclipticToEquatorial(sun.Longitude + deltaPsi, sun.Latitude, MeanObliquity(T), ra, de);
}

// The altitude of the Sun or the Moon at any instant of the night, from its
// position at that instant: the same positions, equinox and sidereal time as
// the grid's, without the interpolation.  Geocentric: the Moon's parallax is
// left to its standard altitude.
class AltitudeModel final : public AltitudeCurve {
 public:
  // isMoon: the Moon, else the Sun; year, month: of the day numbers;
  // siteLongitude: radians, east positive; phi: latitude, radians; deltaPsi:
  // nutation in longitude added to the Sun's longitude, radians.
  AltitudeModel(bool isMoon, int year, int month, double siteLongitude, double phi, double deltaPsi)
      : isMoon_(isMoon), year_(year), month_(month), siteLongitude_(siteLongitude), phi_(phi),
        deltaPsi_(deltaPsi) {}

  // Day number t; returns the geocentric altitude, radians.
  double Altitude(double t) const override {
    const double T = JulianCenturies(JulianDay(year_, month_, t));
    double ra = 0.0, de = 0.0;
    if (isMoon_) {
      MoonEquatorial(T, &ra, &de);
    } else {
      SunEquatorial(T, deltaPsi_, &ra, &de);
    }
    return AltitudeOf(T, ra, de);
  }

  // The altitude at T (Julian centuries, UT) of a body at ra, de (radians).
  double AltitudeOf(double T, double ra, double de) const {
    double azimuth = 0.0, altitude = 0.0;
    EquatorialToHorizontal(ra, de, MeanSiderealTime(T) + siteLongitude_, phi_, &azimuth, &altitude);
    return altitude;
  }

  // Whether the body, at altitude h (radians) at day number t, crosses h0
  // there, upwards when `rising`.
  bool Crosses(double t, double h, double h0, bool rising) const {
    if (std::fabs(h - h0) > kCrossingTolerance) return false;
    const double change = Altitude(t + kCrossingStep) - h;
    return rising ? change > 0.0 : change < 0.0;
  }

  int Year() const { return year_; }
  int Month() const { return month_; }
  double DeltaPsi() const { return deltaPsi_; }

 private:
  bool isMoon_;
  int year_, month_;
  double siteLongitude_, phi_, deltaPsi_;
};

// The Sun's altitude from its positions at 0h UT of whole days (computed as
// the model computes them), interpolated between three of them: within
// 0.0002 degrees of the model's position up to a day beyond the outer ones,
// for a fraction of the cost of the planetary series.  Days are added as the
// curve is asked for instants farther out.
class SunTrack final : public AltitudeCurve {
 public:
  // model: the Sun's, kept by reference; [firstDay, lastDay]: the days
  // computed at once, at least three.
  SunTrack(const AltitudeModel& model, int firstDay, int lastDay) : model_(model), first_(firstDay) {
    for (int day = firstDay; day <= lastDay; ++day) nodes_.push_back(NodeOf(day));
  }

  double Altitude(double t) const override {
    while (t < first_ - 1.0) nodes_.push_front(NodeOf(--first_));
    while (t > Last() + 1.0) nodes_.push_back(NodeOf(Last() + 1));
    const long nearest = std::lround(t);
    const int centre = static_cast<int>(std::clamp<long>(nearest, first_ + 1, Last() - 1));
    const Node& before = nodes_[static_cast<std::size_t>(centre - 1 - first_)];
    const Node& middle = nodes_[static_cast<std::size_t>(centre - first_)];
    const Node& after = nodes_[static_cast<std::size_t>(centre + 1 - first_)];
    const double n = t - centre;
    // Right ascensions put next to the middle one across 0 and 2 pi.
    const double ra = Interpolate3(middle.Ra + ReduceAngleSigned(before.Ra - middle.Ra), middle.Ra,
                                   middle.Ra + ReduceAngleSigned(after.Ra - middle.Ra), n);
    const double de = Interpolate3(before.De, middle.De, after.De, n);
    return model_.AltitudeOf(JulianCenturies(JulianDay(model_.Year(), model_.Month(), t)), ra, de);
  }

 private:
  struct Node {
    double Ra, De;  // radians
  };

  Node NodeOf(int day) const {
    Node node{};
    SunEquatorial(JulianCenturies(JulianDay(model_.Year(), model_.Month(), day)), model_.DeltaPsi(), &node.Ra,
                  &node.De);
    return node;
  }
  int Last() const { return first_ + static_cast<int>(nodes_.size()) - 1; }

  const AltitudeModel& model_;
  mutable int first_;  // day of nodes_.front()
  mutable std::deque<Node> nodes_;
};

// The Moon against the field of view's centre for the approach.
struct ApproachModel {
  int Year, Month;
  double Mid;
  double CentreRa;  // hours at the middle
  double SinCentreDe, CosCentreDe;

  // Geocentric Moon at day number t, mean equinox, without nutation.
  void Moon(double t, double* ra, double* de) const {
    MoonEquatorial(JulianCenturies(JulianDay(Year, Month, t)), ra, de);
  }

  // Angle between the Moon and the centre at day number t, degrees; the
  // centre's right ascension turns once per day from its value at the middle.
  double Distance(double t) const {
    double ra = 0.0, de = 0.0;
    Moon(t, &ra, &de);
    const double centre = TwoPi * (CentreRa / 24.0 + t - Mid);
    return AngularDistance(std::sin(ra), std::cos(ra), std::sin(de), std::cos(de), std::sin(centre),
                           std::cos(centre), SinCentreDe, CosCentreDe) *
           DegreesPerRadian;
  }
};

struct Approach {
  double Time;
  double Distance;
};

// The approach within [t1, t2]: at `estimate` when it lies strictly inside,
// else at the nearer end (t1 at equal distances).
Approach ClosestWithin(const ApproachModel& model, double estimate, double t1, double t2) {
  if (t1 < estimate && estimate < t2) return {estimate, model.Distance(estimate)};
  Approach a{t1, model.Distance(t1)};
  const double d2 = model.Distance(t2);
  if (d2 < a.Distance) a = {t2, d2};
  return a;
}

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

// The Moon at the middle of the window.
struct MoonAtMiddle {
  double Phase;     // illuminated fraction, negative while waning
  double Altitude;  // standard altitude of its rising and setting, radians
};

// The Moon's phase and standard altitude at the middle (the Earth's series loaded).
MoonAtMiddle MoonAtMiddleOf(const Night& night) {
  EclipticPosition sunMid{}, moonMid{};
  SunGeometric(night.TMid, kEarth, &sunMid);
  MoonPosition(night.TMid, &moonMid);
  const double phase = MoonPhase(moonMid, sunMid, night.DeltaPsi);
  const double moonAltitude = MoonStandardAltitude(std::asin(kEarthEquatorialRadius / moonMid.Distance));
  return {phase, moonAltitude};
}

// How far around a point crossings are searched first, days: a day and a
// half either way holds the span around a night and the events nearest it.
constexpr double kNear = 1.5;
// Day numbers that a caller can tell from the sentinels: an event is never
// searched for outside them.
constexpr double kFirstDayNumber = 0.0;
constexpr double kLastDayNumber = 99.0;
// The Moon takes a month to pass through all its declinations: a rising or
// a setting is searched no farther from the middle than this, days.
constexpr double kMoonReach = 30.0;

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

bool IsMissing(double t) { return std::isnan(t); }

// A day number, not a sentinel.
bool IsDayNumber(double t) { return t >= kFirstDayNumber && t <= kLastDayNumber; }

// The sentinel of the side of the altitude that a body keeps through the
// window when it crosses it nowhere there.
double SideThroughWindow(const AltitudeCrossings& c, const Night& night) {
  return c.Height(night.Start) < 0.0 ? EventAlwaysBelow : EventAlwaysAbove;
}

// The stretch first searched: a day and a half either side of the middle,
// and the whole window, within the day numbers.
AltitudeCrossings CrossingsNear(const Night& night, const AltitudeCurve& curve, double h0) {
  return {curve, h0, std::max(kFirstDayNumber, std::min(night.Start, night.Mid - kNear)),
          std::min(kLastDayNumber, std::max(night.End, night.Mid + kNear))};
}

// Whole days from a to b (a <= b, day numbers): the most steps of a day that
// a widening between them can take.
int DaysBetween(double a, double b) { return static_cast<int>(std::ceil(b - a)); }

// The latest crossing at or before t (day number) in direction `rising`,
// the stretch searched widened a day at a time down to `bound`; NaN if none.
double WidenBefore(AltitudeCrossings& c, double t, bool rising, double bound) {
  double found = c.Before(t, rising);
  for (int steps = DaysBetween(bound, c.First()); IsMissing(found) && steps > 0; --steps) {
    c.Cover(std::max(bound, c.First() - 1.0), c.Last());
    found = c.Before(t, rising);
  }
  return found;
}

// The earliest at or after t, widened up to `bound`.
double WidenAfter(AltitudeCrossings& c, double t, bool rising, double bound) {
  double found = c.After(t, rising);
  for (int steps = DaysBetween(c.Last(), bound); IsMissing(found) && steps > 0; --steps) {
    c.Cover(c.First(), std::min(bound, c.Last() + 1.0));
    found = c.After(t, rising);
  }
  return found;
}

// The ends of a span below the altitude: the body sinks below it at Down and
// rises above it at Up (day numbers, NaN where not found).
struct Span {
  double Down, Up;
};

// The span below the altitude that holds day number p, or, with the body
// above it at p, the nearer of the spans that end before p and begin after
// it (the later at equal distances), searched within a day and a half of p.
Span SpanNear(AltitudeCrossings& c, double p) {
  c.Cover(std::max(kFirstDayNumber, p - kNear), std::min(kLastDayNumber, p + kNear));
  if (c.Height(p) < 0.0) return {c.Before(p, false), c.After(p, true)};
  const double up = c.Before(p, true), down = c.After(p, false);
  if (IsMissing(up) && IsMissing(down)) return {kMissing, kMissing};
  if (IsMissing(up) || (!IsMissing(down) && down - p <= p - up)) return {down, c.After(down, true)};
  return {c.Before(up, false), up};
}

// A span's ends as events.  Where one end lies beyond the stretch searched
// while the body crosses the altitude inside the window, that end is
// searched for as far as day numbers reach (EventNotFound beyond).  Where it
// crosses nowhere in the window, a span that is not whole within the
// stretch gives way to the sentinel of the side the body keeps through the
// window: EventAlwaysBelow or EventAlwaysAbove for both ends.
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
  if (!crossesInWindow) return {SideThroughWindow(c, night), SideThroughWindow(c, night)};
  return {IsMissing(span.Down) ? EventNotFound : span.Down, IsMissing(span.Up) ? EventNotFound : span.Up};
}

// The Moon's rising, setting and transit nearest the middle.
struct MoonEvents {
  double Rise, Set, Transit;  // day numbers or sentinels
  int Status;                 // RiseSetFound with day numbers, else the sentinels' RiseSet... value
  double Obliquity;           // mean obliquity of the last grid day, radians
};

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

// The Moon's rising and setting nearest the middle, found on its altitude
// at each instant (h0: its standard altitude, radians), and the transit of
// the pass they describe.  Below the horizon through the window, the
// transit is EventAlwaysBelow; without a rising and setting or a transit,
// all three are EventNotFound.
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

// The Moon at its transit, apparent, with the obliquity of the last grid day.
struct Culmination {
  double Altitude;  // degrees, EventNotFound without a transit
  double Ra;        // right ascension, radians (0 without a transit)
};

// The culmination of the Moon's events at a site of latitude degrees.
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

// The Sun's altitude at the start, radians: the Sun at 0h of the start's
// date, seen at the start's apparent local sidereal time (with the nutation
// of the start for the sidereal time, of the middle for the Sun).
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

// The Sun's rising and setting (its centre at kSunRiseAltitude), and dusk
// and dawn (its crossings of the altitude limit): day numbers or sentinels.
struct SunEvents {
  double Rise, Set, Dusk, Dawn;
};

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

// Dusk and dawn bound the span below the altitude limit (degrees) that holds
// the middle, or the nearest one when the middle lies above the limit; the
// Sun's setting and rising bound the span below the horizon around it (with
// a limit below the horizon the setting precedes dusk and the rising follows
// dawn).  All found on the Sun's altitude at each instant.  Where descent is
// not null it receives the Sun's first crossing of the limit downwards at or
// after the start (dusk itself where that is the same crossing), searched up
// to the last day number, or EventNotFound.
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
    const double first = WidenAfter(dark, night.Start, false, kLastDayNumber);
    if (IsMissing(first)) {
      *descent = EventNotFound;
    } else {
      *descent = first == darkSpan.Down ? events.Dusk : OnModel(sun, track, first, limit, false);
    }
  }
  return events;
}

// The parts of the window in which the Moon is above the horizon.
struct MoonSpans {
  int Count;          // 0, 1, or 2 when it sets and rises again
  double Span[2][2];  // [first, last] day numbers of each part
};

// The spans between the Moon's rising and setting, or the whole window while it stays up.
MoonSpans SpansAboveHorizon(const Night& night, const MoonEvents& moon) {
  const double start = night.Start, end = night.End, rise = moon.Rise, set = moon.Set;
  bool moonUp = moon.Status == RiseSetFound || moon.Status == RiseSetAlwaysAbove;
  MoonSpans spans{1, {{start, end}, {0.0, 0.0}}};
  if (moonUp && rise < set) {
    if (rise > end || set < start) {
      moonUp = false;
    } else {
      spans.Span[0][0] = rise > start ? rise : start;
      spans.Span[0][1] = set < end ? set : end;
    }
  } else if (moonUp) {
    if (rise > end && set < start) {
      moonUp = false;
    } else if (set < start) {
      spans.Span[0][0] = rise >= start ? rise : start;
    } else if (set < end) {
      spans.Span[0][1] = set;
      if (rise <= end) {
        spans.Span[1][0] = rise;
        spans.Span[1][1] = end;
        spans.Count = 2;
      }
    }
  }
  if (!moonUp) spans.Count = 0;
  return spans;
}

// The Moon's closest approach to the field's centre within the spans: day
// number and degrees; without a span {keptTime, EventAlwaysBelow}.
// transitRa: the Moon's right ascension at its transit, radians; centreRa:
// hours at the middle; centreDec: degrees.
Approach ApproachWithin(const Night& night, const MoonSpans& spans, double transitRa, double centreRa,
                        double centreDec, double keptTime) {
  if (spans.Count == 0) return {keptTime, EventAlwaysBelow};
  const double mid = night.Mid;
  const double centreDe = centreDec * RadiansPerDegree;
  const ApproachModel model{night.Year, night.Month, mid, centreRa, std::sin(centreDe), std::cos(centreDe)};
  // Where the centre's right ascension meets the Moon's: from the Moon at
  // its transit, then once more from the Moon at that instant.
  double first = (transitRa * HoursPerRadian - centreRa) / 24.0;
  if (first < -0.5) first += 1.0;
  if (first > 0.5) first -= 1.0;
  double ra = 0.0, de = 0.0;
  model.Moon(mid + first, &ra, &de);
  double second = (ra * HoursPerRadian - centreRa) / 24.0;
  if (first - second > 0.5) second += 1.0;
  if (first - second < -0.5) second -= 1.0;
  const double estimate = mid + second;
  Approach approach = ClosestWithin(model, estimate, spans.Span[0][0], spans.Span[0][1]);
  if (spans.Count == 2) {
    const Approach later = ClosestWithin(model, estimate, spans.Span[1][0], spans.Span[1][1]);
    if (later.Distance < approach.Distance) approach = later;
  }
  return approach;
}

// The first input outside what ComputeNightEvents admits, named as its
// message names it; null when all are admissible.
const char* InvalidInput(int month, double start, double end, double longitude, double latitude,
                         double centreRa, double centreDec) {
  if (month < 1 || month > 12) return "month";
  if (!IsDayNumber(start)) return "window start";
  if (!IsDayNumber(end) || end < start) return "window end";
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
                       double* dusk, double* dawn, double* solarAltitude, double* descent) {
  if (const char* input = InvalidInput(month, start, end, longitude, latitude, centreRa, centreDec)) {
    ReportMessage("\nERROR: Invalid %s in ComputeNightEvents.\n", input);
    return 0;
  }
  const Night night = NightOf(year, month, start, end, longitude, latitude);
  AllocPlanetTerms();
  if (LoadPlanet(kEarth) == 0) {
    FreePlanetTerms();
    return 0;
  }
  const MoonAtMiddle moonMid = MoonAtMiddleOf(night);
  const MoonEvents moon = MoonEventsNear(night, moonMid.Altitude);
  const Culmination culmination = CulminationOf(night, moon, latitude);
  const double sunAltitude = SunAltitudeAtStart(night);
  const SunEvents sun = SunEventsNear(night, sunAltitudeLimit, descent);
  // The Moon's closest approach to the field's centre while it is above the
  // horizon within the window: one span, or two when it sets and rises again.
  const Approach approach = ApproachWithin(night, SpansAboveHorizon(night, moon), culmination.Ra, centreRa,
                                           centreDec, *approachTime);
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
  return 1;
}
