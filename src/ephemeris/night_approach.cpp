#include "ephemeris/night_approach.h"

#include <cmath>

#include "calibration/geometry/sphere.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/night_altitude.h"
#include "ephemeris/night_events.h"
#include "ephemeris/rise_set.h"

namespace night_engine {
namespace {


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

}  // namespace night_engine
