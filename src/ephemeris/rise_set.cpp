#include "ephemeris/rise_set.h"

#include <cmath>

#include "common/units.h"
#include "ephemeris/astro_basics.h"

namespace {

// Sidereal rotation per UT day, 360.985647 degrees in radians.
constexpr double SiderealRadiansPerDay = 6.3003880925919908;
// An event's corrections end when one is this small, days.
constexpr double DayTolerance = 0.0002;
// Steps of all three events together.
constexpr int MaxSteps = 100;

// x brought into [0, 1).
double DayFraction(double x) {
  double f = x - std::floor(x);
  if (f >= 1.0) f -= 1.0;  // a tiny negative x rounds to 1
  return f;
}

enum class Event { Transit, Rise, Set };

// Inputs of the corrections, shared by the three events.
struct Track {
  double alpha[3];
  double delta[3];
  double theta0;
  double h0;
  double L;
  double sinPhi;
  double cosPhi;
};

// Refines the time m (days) of one event; steps counts the steps of the
// whole call.  Returns false when the steps ran out.
bool Refine(const Track& track, Event event, double* m, int* steps) {
  for (;;) {
    if (++*steps > MaxSteps) return false;
    const double theta = track.theta0 + SiderealRadiansPerDay * *m;
    const double alpha = Interpolate3(track.alpha[0], track.alpha[1], track.alpha[2], *m);
    const double H = ReduceAngleSigned(theta - track.L - alpha);
    double dm;
    if (event == Event::Transit) {
      dm = -H / TwoPi;
    } else {
      const double delta = Interpolate3(track.delta[0], track.delta[1], track.delta[2], *m);
      const double cosDelta = std::cos(delta);
      const double h = std::asin(track.sinPhi * std::sin(delta) + track.cosPhi * cosDelta * std::cos(H));
      dm = (h - track.h0) / (TwoPi * cosDelta * track.cosPhi * std::sin(H));
    }
    *m += dm;
    // Written so that a NaN goes on until the steps run out.
    if (std::abs(dm) <= DayTolerance) return true;
  }
}

}  // namespace

void TopocentricShiftApprox(double parallax, double theta, double rhoCosPhi, double rhoSinPhi, double* alpha,
                            double* delta) {
  const double H = theta - *alpha;
  const double sinDelta = std::sin(*delta);
  const double cosDelta = std::cos(*delta);
  const double dAlpha = parallax * rhoCosPhi * std::sin(H) / cosDelta;
  const double dDelta = parallax * (rhoSinPhi * cosDelta - rhoCosPhi * std::cos(H) * sinDelta);
  *alpha -= dAlpha;
  *delta -= dDelta;
}

void Topocentric(double sinParallax, double theta, double rhoCosPhi, double rhoSinPhi, double* alpha,
                 double* delta, double* semidiameter) {
  const double H = theta - *alpha;
  const double cosDelta = std::cos(*delta);
  const double x = cosDelta * std::sin(H);
  const double y = cosDelta * std::cos(H) - rhoCosPhi * sinParallax;
  const double z = std::sin(*delta) - rhoSinPhi * sinParallax;
  const double q = std::sqrt(x * x + y * y + z * z);
  *alpha = ReduceAngle(theta - std::atan2(x, y));
  *delta = std::asin(z / q);
  *semidiameter /= q;
}

void RiseTransitSet(double T0, double alpha1, double delta1, double alpha2, double delta2, double alpha3,
                    double delta3, double h0, double L, double phi, double* rise, double* transit,
                    double* set, int* status) {
  // The neighbours' right ascensions are put next to the day's, so that the
  // interpolation never jumps across 0 or 2 pi.
  const Track track = {
      {alpha2 + ReduceAngleSigned(alpha1 - alpha2), alpha2, alpha2 + ReduceAngleSigned(alpha3 - alpha2)},
      {delta1, delta2, delta3},
      MeanSiderealTime(T0),
      h0,
      L,
      std::sin(phi),
      std::cos(phi)};
  int outcome = RiseSetFound;
  const double cosH0 = (std::sin(h0) - track.sinPhi * std::sin(delta2)) / (track.cosPhi * std::cos(delta2));

  // First estimates, each a fraction of the day in [0, 1): far from
  // Greenwich alpha2 + L - theta0 spans more than one turn.
  double m0 = DayFraction((alpha2 + L - track.theta0) / TwoPi);
  double m1 = m0;
  double m2 = m0;
  if (std::abs(cosH0) <= 1.0) {
    const double H0 = std::acos(cosH0) / TwoPi;
    m1 = m0 - H0;
    m2 = m0 + H0;
  } else if (cosH0 < -1.0) {
    m1 = m0 - 0.5;
    m2 = m0 + 0.5;
    outcome = RiseSetAlwaysAbove;
  } else if (cosH0 > 1.0) {
    outcome = RiseSetAlwaysBelow;
  }
  m1 = DayFraction(m1);
  m2 = DayFraction(m2);

  int steps = 0;
  bool converged = Refine(track, Event::Transit, &m0, &steps);
  if (converged && outcome == RiseSetFound) {
    converged = Refine(track, Event::Rise, &m1, &steps) && Refine(track, Event::Set, &m2, &steps);
  }
  if (!converged) {
    *status = RiseSetNoConvergence;
    return;
  }
  // A refined rise or set outside [0, 1] is the crossing of the day before
  // or after, reached because this day has none of its own: it is given at
  // the instant it happens, not moved by whole days into this day, where the
  // body is nowhere near h0.
  *rise = TwoPi * m1;
  *transit = TwoPi * m0;
  *set = TwoPi * m2;
  *status = outcome;
}
