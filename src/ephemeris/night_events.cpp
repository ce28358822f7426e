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

// The Moon's geocentric right ascension and declination at T (Julian
// centuries, UT), mean equinox of date, without nutation, radians.
void MoonEquatorial(double T, double* ra, double* de) {
  EclipticPosition moon{};
  MoonPosition(T + kDynamicalOffset, &moon);
  EclipticToEquatorial(moon.Longitude, moon.Latitude, MeanObliquity(T), ra, de);
}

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
    double ra = 0.0, de = 0.0, azimuth = 0.0, altitude = 0.0;
    if (IsMoon) {
      MoonEquatorial(T, &ra, &de);
    } else {
      EclipticPosition sun{};
      SunGeometric(T + kDynamicalOffset, kEarth, &sun);
      EclipticToEquatorial(sun.Longitude + DeltaPsi, sun.Latitude, MeanObliquity(T), &ra, &de);
    }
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

// The Moon's rising, setting and transit nearest the middle.
struct MoonEvents {
  double Rise, Set, Transit;  // day numbers or sentinels
  int Status;                 // RiseTransitSet's status that decided them
  double Obliquity;           // mean obliquity of the last grid day, radians
};

// The Moon on the day of the middle, then the events nearest the middle
// among the neighbouring days that have all three.  A rise or set counts
// only where the Moon crosses its altitude (radians) at that instant; a day
// whose iteration failed, or whose crossings are all false, is judged by its
// own altitudes.
MoonEvents MoonEventsNear(const Night& night, double moonAltitude) {
  const int year = night.Year, month = night.Month;
  const double mid = night.Mid, phi = night.Phi, westLongitude = night.WestLongitude;
  const AltitudeModel moonModel{true, year, month, night.SiteLongitude, phi, night.DeltaPsi};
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
  return {rise, set, transit, moonStatus, grid.Obliquity};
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

// The day of the middle; the day after for a rising before the window, the
// day before for a setting after it.  sunAltitudeLimit: degrees.
SunEvents SunEventsNear(const Night& night, int sunAltitudeLimit) {
  const int year = night.Year, month = night.Month;
  const double limit = sunAltitudeLimit * RadiansPerDegree;
  const AltitudeModel sunModel{false, year, month, night.SiteLongitude, night.Phi, night.DeltaPsi};
  const auto sunDay = [&](double x, DayEvents* horizon, DayEvents* atLimit) {
    const DayGrid g = GridOf(year, month, x);
    const GridPositions p = SunOnGrid(g, night.DeltaPsi);
    *horizon = EventsOn(x, g, p, kSunRiseAltitude, night.WestLongitude, night.Phi);
    *atLimit = EventsOn(x, g, p, limit, night.WestLongitude, night.Phi);
  };
  DayEvents horizon{}, atLimit{};
  sunDay(night.Mid, &horizon, &atLimit);
  SunEvents sun{};
  sun.Rise = SunEventOf(horizon, horizon.Rise, true, sunModel, kSunRiseAltitude);
  sun.Set = SunEventOf(horizon, horizon.Set, false, sunModel, kSunRiseAltitude);
  sun.Dawn = SunEventOf(atLimit, atLimit.Rise, true, sunModel, limit);
  sun.Dusk = SunEventOf(atLimit, atLimit.Set, false, sunModel, limit);
  if (sun.Rise < night.Start) {
    sunDay(night.Mid + 1.0, &horizon, &atLimit);
    sun.Rise = SunEventOf(horizon, horizon.Rise, true, sunModel, kSunRiseAltitude);
    sun.Dawn = SunEventOf(atLimit, atLimit.Rise, true, sunModel, limit);
  }
  if (sun.Set > night.End) {
    sunDay(night.Mid - 1.0, &horizon, &atLimit);
    sun.Set = SunEventOf(horizon, horizon.Set, false, sunModel, kSunRiseAltitude);
    sun.Dusk = SunEventOf(atLimit, atLimit.Set, false, sunModel, limit);
  }
  return sun;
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

}  // namespace

int ComputeNightEvents(int year, int month, double start, double end, int sunAltitudeLimit, double longitude,
                       double latitude, double centreRa, double centreDec, double* moonRise, double* moonSet,
                       double* moonTransit, double* culminationAltitude, double* approachTime,
                       double* approachDistance, double* moonPhase, double* sunRise, double* sunSet,
                       double* dusk, double* dawn, double* solarAltitude) {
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
  const SunEvents sun = SunEventsNear(night, sunAltitudeLimit);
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
