#include "ephemeris/night_events.h"

#include <cmath>
#include <initializer_list>

#include "calibration/geometry/sphere.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/nutation.h"
#include "ephemeris/planet_series.h"
#include "ephemeris/rise_set.h"
#include "ephemeris/sun_moon.h"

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

GridPositions SunOnGrid(const DayGrid& grid, double deltaPsi) {
  GridPositions p{};
  for (int k = 0; k < 3; ++k) {
    EclipticPosition sun{};
    SunGeometric(grid.DynamicalT0 + (k - 1) * kDay, kEarth, &sun);
    EclipticToEquatorial(sun.Longitude + deltaPsi, sun.Latitude, grid.Obliquity, &p.Ra[k], &p.De[k]);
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

// An event of `day` as day number or sentinel; value is one of its three times.
double DayNumberOf(const DayEvents& day, double value) {
  switch (day.Status) {
    case RiseSetNoConvergence:
      return EventNotFound;
    case RiseSetAlwaysAbove:
      return EventAlwaysAbove;
    case RiseSetAlwaysBelow:
      return EventAlwaysBelow;
    default:
      return std::floor(day.X) + value / TwoPi;
  }
}

// An event given must be a crossing of its altitude at the instant given by
// the body's own position there, not by the three-day interpolation: within
// this tolerance (the interpolation of the Moon's positions alone leaves up
// to 0.05 degrees), radians.
constexpr double kCrossingTolerance = 0.1 * RadiansPerDegree;
// The interval after a crossing over which its direction is taken, days (one
// minute).
constexpr double kCrossingStep = 1.0 / 1440.0;
// Spacing of the altitudes by which a day is judged wholly above or below
// an altitude, days (20 minutes).
constexpr double kDaySampleStep = 1.0 / 72.0;

// The altitude of the Sun or the Moon at any instant of the night, from its
// position at that instant: the same positions, equinox and sidereal time as
// the grid's, without the interpolation.
struct AltitudeModel {
  bool IsMoon;
  int Year, Month;
  double SiteLongitude;  // radians, east positive
  double Phi;
  double DeltaPsi;  // nutation in longitude added to the Sun's longitude

  // Day number t; returns the geocentric altitude, radians.
  double Altitude(double t) const {
    const double T = JulianCenturies(JulianDay(Year, Month, t));
    EclipticPosition body{};
    double shift = 0.0;
    if (IsMoon) {
      MoonPosition(T + kDynamicalOffset, &body);
    } else {
      SunGeometric(T + kDynamicalOffset, kEarth, &body);
      shift = DeltaPsi;
    }
    double ra = 0.0, de = 0.0, azimuth = 0.0, altitude = 0.0;
    EclipticToEquatorial(body.Longitude + shift, body.Latitude, MeanObliquity(T), &ra, &de);
    EquatorialToHorizontal(ra, de, MeanSiderealTime(T) + SiteLongitude, Phi, &azimuth, &altitude);
    return altitude;
  }

  // Whether the body crosses h0 at day number t, upwards when `rising`.
  bool Crosses(double t, double h0, bool rising) const {
    const double h = Altitude(t);
    if (std::fabs(h - h0) > kCrossingTolerance) return false;
    const double change = Altitude(t + kCrossingStep) - h;
    return rising ? change > 0.0 : change < 0.0;
  }

  // The UT day starting at day number `day` (an integer) judged by the
  // body's altitudes over it: RiseSetAlwaysAbove or RiseSetAlwaysBelow when
  // they all lie on one side of h0, else RiseSetNoConvergence.  The lowest
  // and the highest sample are refined by the parabola through their
  // neighbours, so that a grazing body is judged by its true extreme.
  int DayStatus(double day, double h0) const {
    constexpr int kSamples = 72;
    double h[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) h[k] = Altitude(day + k * kDaySampleStep);
    int low = 0, high = 0;
    for (int k = 1; k <= kSamples; ++k) {
      if (h[k] < h[low]) low = k;
      if (h[k] > h[high]) high = k;
    }
    const auto vertex = [&h](int k) {
      if (k == 0 || k == kSamples) return h[k];
      const double curvature = h[k - 1] - 2.0 * h[k] + h[k + 1];
      const double slope = h[k + 1] - h[k - 1];
      return curvature == 0.0 ? h[k] : h[k] - slope * slope / (8.0 * curvature);
    };
    if (vertex(low) > h0) return RiseSetAlwaysAbove;
    if (vertex(high) < h0) return RiseSetAlwaysBelow;
    return RiseSetNoConvergence;
  }
};

// A sentinel for a day judged by its altitudes.
double SentinelOf(int status) {
  switch (status) {
    case RiseSetAlwaysAbove:
      return EventAlwaysAbove;
    case RiseSetAlwaysBelow:
      return EventAlwaysBelow;
    default:
      return EventNotFound;
  }
}

// A rising (or setting) of the Sun on `day` as day number or sentinel: the
// crossing RiseTransitSet found when it is one at that instant, else what the
// day's own altitudes say.
double SunEventOf(const DayEvents& day, double value, bool rising, const AltitudeModel& sun, double h0) {
  if (day.Status == RiseSetFound) {
    const double t = DayNumberOf(day, value);
    if (sun.Crosses(t, h0, rising)) return t;
  } else if (day.Status != RiseSetNoConvergence) {
    return DayNumberOf(day, value);
  }
  return SentinelOf(sun.DayStatus(std::floor(day.X), h0));
}

// Replaces `held` by `candidate` when the candidate lies strictly nearer mid.
void TakeNearer(double candidate, double mid, double* held) {
  if (std::fabs(mid - candidate) < std::fabs(mid - *held)) *held = candidate;
}

// The Moon against the field of view's centre for the approach.
struct ApproachModel {
  int Year, Month;
  double Mid;
  double CentreRa;  // hours at the middle
  double SinCentreDe, CosCentreDe;

  // Geocentric Moon at day number t, mean equinox, without nutation.
  void Moon(double t, double* ra, double* de) const {
    const double T = JulianCenturies(JulianDay(Year, Month, t));
    EclipticPosition moon{};
    MoonPosition(T + kDynamicalOffset, &moon);
    EclipticToEquatorial(moon.Longitude, moon.Latitude, MeanObliquity(T), ra, de);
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

}  // namespace

int ComputeNightEvents(int year, int month, double start, double end, int sunAltitudeLimit, double longitude,
                       double latitude, double centreRa, double centreDec, double* moonRise, double* moonSet,
                       double* moonTransit, double* culminationAltitude, double* approachTime,
                       double* approachDistance, double* moonPhase, double* sunRise, double* sunSet,
                       double* dusk, double* dawn, double* solarAltitude) {
  const double phi = latitude * RadiansPerDegree;
  const double siteLongitude = longitude * RadiansPerDegree;
  const double westLongitude = -siteLongitude;

  // Apparent local sidereal time at the start.
  const double tStart = JulianCenturies(JulianDay(year, month, start));
  double deltaPsi = 0.0, deltaEpsilon = 0.0;
  Nutation(tStart, &deltaPsi, &deltaEpsilon);
  const double siderealStart =
      MeanSiderealTime(tStart) + deltaPsi * std::cos(MeanObliquity(tStart)) + siteLongitude;

  // From here on the nutation is that of the middle.
  const double mid = (start + end) / 2.0;
  const double tMid = JulianCenturies(JulianDay(year, month, mid));
  Nutation(tMid, &deltaPsi, &deltaEpsilon);

  AllocPlanetTerms();
  if (LoadPlanet(kEarth) == 0) {
    FreePlanetTerms();
    return 0;
  }
  EclipticPosition sunMid{}, moonMid{};
  SunGeometric(tMid, kEarth, &sunMid);
  MoonPosition(tMid, &moonMid);
  const double phase = MoonPhase(moonMid, sunMid, deltaPsi);
  const double moonAltitude = MoonStandardAltitude(std::asin(kEarthEquatorialRadius / moonMid.Distance));

  // The Moon on the day of the middle, then the events nearest the middle
  // among the neighbouring days that have all three.  A rise or set counts
  // only where the Moon crosses its altitude at that instant; a day whose
  // iteration failed, or whose crossings are all false, is judged by its
  // own altitudes.
  const AltitudeModel moonModel{true, year, month, siteLongitude, phi, deltaPsi};
  DayGrid grid = GridOf(year, month, mid);
  GridPositions moonGrid = MoonOnGrid(grid);
  DayEvents middle = EventsOn(mid, grid, moonGrid, moonAltitude, westLongitude, phi);
  int moonStatus = middle.Status;
  if (moonStatus == RiseSetNoConvergence) {
    moonStatus = moonModel.DayStatus(std::floor(mid), moonAltitude);
    if (moonStatus == RiseSetAlwaysAbove) {
      middle.Transit = TransitOn(mid, grid, moonGrid, westLongitude, phi).Transit;
    }
  }
  double rise = EventNotFound, set = EventNotFound, transit = EventNotFound;
  switch (moonStatus) {
    case RiseSetNoConvergence:
      break;
    case RiseSetAlwaysAbove:
      rise = set = EventAlwaysAbove;
      transit = std::floor(mid) + middle.Transit / TwoPi;
      break;
    case RiseSetAlwaysBelow:
      rise = set = transit = EventAlwaysBelow;
      break;
    default: {
      // Each candidate replaces the held one only when strictly nearer the
      // middle, and EventNotFound is farther than any day of the window.
      const auto take = [&](const DayEvents& day) {
        const double dayRise = DayNumberOf(day, day.Rise);
        const double daySet = DayNumberOf(day, day.Set);
        if (moonModel.Crosses(dayRise, moonAltitude, true)) TakeNearer(dayRise, mid, &rise);
        if (moonModel.Crosses(daySet, moonAltitude, false)) TakeNearer(daySet, mid, &set);
        TakeNearer(DayNumberOf(day, day.Transit), mid, &transit);
      };
      take(middle);
      for (const double x : {mid - 1.0, mid + 1.0}) {
        grid = GridOf(year, month, x);
        const DayEvents day = EventsOn(x, grid, MoonOnGrid(grid), moonAltitude, westLongitude, phi);
        if (day.Status == RiseSetFound) take(day);
      }
      // Neither a rising nor a setting in three days: the day of the middle
      // may still lie wholly above or below the Moon's altitude.
      if (rise == EventNotFound && set == EventNotFound) {
        moonStatus = moonModel.DayStatus(std::floor(mid), moonAltitude);
        if (moonStatus == RiseSetAlwaysBelow) transit = EventAlwaysBelow;
        if (moonStatus != RiseSetNoConvergence) rise = set = SentinelOf(moonStatus);
      }
      break;
    }
  }

  // The Moon at its transit, apparent, with the obliquity of the last grid day.
  double culmination = EventNotFound;
  double transitRa = 0.0;
  if (moonStatus != RiseSetNoConvergence) {
    EclipticPosition moon{};
    MoonPosition(JulianCenturies(JulianDay(year, month, transit)), &moon);
    double transitDe = 0.0;
    EclipticToEquatorial(moon.Longitude + deltaPsi, moon.Latitude, grid.Obliquity + deltaEpsilon, &transitRa,
                         &transitDe);
    culmination = 90.0 + transitDe * DegreesPerRadian - latitude;
    if (culmination > 90.0) culmination = 180.0 - culmination;
  }

  // The Sun at 0h of the start's date, seen at the start's sidereal time.
  const DayGrid startGrid = GridOf(year, month, start);
  EclipticPosition sunStart{};
  SunGeometric(startGrid.DynamicalT0, kEarth, &sunStart);
  double sunRa = 0.0, sunDe = 0.0, azimuth = 0.0, sunAltitude = 0.0;
  EclipticToEquatorial(sunStart.Longitude + deltaPsi, sunStart.Latitude, startGrid.Obliquity, &sunRa, &sunDe);
  EquatorialToHorizontal(sunRa, sunDe, siderealStart, phi, &azimuth, &sunAltitude);

  // The Sun's events: the day of the middle; the day after for a rising
  // before the window, the day before for a setting after it.
  const double limit = sunAltitudeLimit * RadiansPerDegree;
  const AltitudeModel sunModel{false, year, month, siteLongitude, phi, deltaPsi};
  const auto sunDay = [&](double x, DayEvents* horizon, DayEvents* atLimit) {
    const DayGrid g = GridOf(year, month, x);
    const GridPositions p = SunOnGrid(g, deltaPsi);
    *horizon = EventsOn(x, g, p, kSunRiseAltitude, westLongitude, phi);
    *atLimit = EventsOn(x, g, p, limit, westLongitude, phi);
  };
  DayEvents horizon{}, atLimit{};
  sunDay(mid, &horizon, &atLimit);
  double sunRiseDay = SunEventOf(horizon, horizon.Rise, true, sunModel, kSunRiseAltitude);
  double sunSetDay = SunEventOf(horizon, horizon.Set, false, sunModel, kSunRiseAltitude);
  double dawnDay = SunEventOf(atLimit, atLimit.Rise, true, sunModel, limit);
  double duskDay = SunEventOf(atLimit, atLimit.Set, false, sunModel, limit);
  if (sunRiseDay < start) {
    sunDay(mid + 1.0, &horizon, &atLimit);
    sunRiseDay = SunEventOf(horizon, horizon.Rise, true, sunModel, kSunRiseAltitude);
    dawnDay = SunEventOf(atLimit, atLimit.Rise, true, sunModel, limit);
  }
  if (sunSetDay > end) {
    sunDay(mid - 1.0, &horizon, &atLimit);
    sunSetDay = SunEventOf(horizon, horizon.Set, false, sunModel, kSunRiseAltitude);
    duskDay = SunEventOf(atLimit, atLimit.Set, false, sunModel, limit);
  }

  // The Moon's closest approach to the field's centre while it is above the
  // horizon within the window: one span, or two when it sets and rises again.
  bool moonUp = moonStatus == RiseSetFound || moonStatus == RiseSetAlwaysAbove;
  double spans[2][2] = {{start, end}, {0.0, 0.0}};
  int spanCount = 1;
  if (moonUp && rise < set) {
    if (rise > end || set < start) {
      moonUp = false;
    } else {
      spans[0][0] = rise > start ? rise : start;
      spans[0][1] = set < end ? set : end;
    }
  } else if (moonUp) {
    if (rise > end && set < start) {
      moonUp = false;
    } else if (set < start) {
      spans[0][0] = rise >= start ? rise : start;
    } else if (set < end) {
      spans[0][1] = set;
      if (rise <= end) {
        spans[1][0] = rise;
        spans[1][1] = end;
        spanCount = 2;
      }
    }
  }
  Approach approach{*approachTime, EventAlwaysBelow};
  if (moonUp) {
    const double centreDe = centreDec * RadiansPerDegree;
    const ApproachModel model{year, month, mid, centreRa, std::sin(centreDe), std::cos(centreDe)};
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
    approach = ClosestWithin(model, estimate, spans[0][0], spans[0][1]);
    if (spanCount == 2) {
      const Approach later = ClosestWithin(model, estimate, spans[1][0], spans[1][1]);
      if (later.Distance < approach.Distance) approach = later;
    }
  }
  FreePlanetTerms();

  *moonRise = rise;
  *moonSet = set;
  *moonTransit = transit;
  *culminationAltitude = culmination;
  *approachTime = approach.Time;
  *approachDistance = approach.Distance;
  *moonPhase = phase;
  *sunRise = sunRiseDay;
  *sunSet = sunSetDay;
  *dusk = duskDay;
  *dawn = dawnDay;
  *solarAltitude = sunAltitude * DegreesPerRadian;
  return 1;
}
