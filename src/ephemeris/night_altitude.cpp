/*
 * Finds the Sun's and the Moon's altitude seen from the site: a UT instant is turned into Julian
 * centuries, the body's position is taken at that time shifted to dynamical time, and the altitude
 * comes from the Greenwich mean sidereal time plus the east longitude. SunTrack holds the Sun's
 * positions at 0h of whole days in a deque that grows at either end as far instants are asked for,
 * and interpolates three of them. It keeps its AltitudeModel by reference for the year, month and
 * deltaPsi, so the model must outlive it.
 */
#include "ephemeris/night_altitude.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ephemeris/astro_basics.h"
#include "ephemeris/sun_moon.h"

namespace night_engine {

DayGrid GridOf(int year, int month, double x) {
  const double t = JulianCenturies(JulianDay(year, month, x));
  const double t0 = JulianCenturies(JulianDay(year, month, std::floor(x)));
  return {t0, t0 + kDynamicalOffset, MeanObliquity(t)};
}

void MoonEquatorial(double T, double* ra, double* de) {
  EclipticPosition moon{};
  MoonPosition(T + kDynamicalOffset, &moon);
  EclipticToEquatorial(moon.Longitude, moon.Latitude, MeanObliquity(T), ra, de);
}

void SunEquatorial(double T, double deltaPsi, double* ra, double* de) {
  EclipticPosition sun{};
  SunGeometric(T + kDynamicalOffset, kEarth, &sun);
  EclipticToEquatorial(sun.Longitude + deltaPsi, sun.Latitude, MeanObliquity(T), ra, de);
}

double AltitudeModel::Altitude(double t) const {
  const double T = JulianCenturies(JulianDay(year_, month_, t));
  double ra = 0.0, de = 0.0;
  if (isMoon_) {
    MoonEquatorial(T, &ra, &de);
  } else {
    SunEquatorial(T, deltaPsi_, &ra, &de);
  }
  return AltitudeOf(T, ra, de);
}

double AltitudeModel::AltitudeOf(double T, double ra, double de) const {
  double azimuth = 0.0, altitude = 0.0;
  // East longitude added to Greenwich sidereal time gives the local sidereal time; the sum is
  // passed unreduced.
  EquatorialToHorizontal(ra, de, MeanSiderealTime(T) + siteLongitude_, phi_, &azimuth, &altitude);
  return altitude;
}

bool AltitudeModel::Crosses(double t, double h, double h0, bool rising) const {
  if (std::fabs(h - h0) > kCrossingTolerance) return false;
  // The direction comes from the altitude one minute later; an unchanged altitude counts as
  // neither rising nor setting.
  const double change = Altitude(t + kCrossingStep) - h;
  return rising ? change > 0.0 : change < 0.0;
}

double SunTrack::Altitude(double t) const {
  while (t < first_ - 1.0) nodes_.push_front(NodeOf(--first_));
  while (t > Last() + 1.0) nodes_.push_back(NodeOf(Last() + 1));
  const long nearest = std::lround(t);
  // The clamp keeps a node on each side of the centre, so farther instants are extrapolated: nodes
  // 5 to 10 and t = 10.4 add no node, centre 10 clamps to 9, n = 1.4.
  const int centre = static_cast<int>(std::clamp<long>(nearest, first_ + 1, Last() - 1));
  // A day's node sits at index day - first_.
  const Node& before = nodes_[static_cast<std::size_t>(centre - 1 - first_)];
  const Node& middle = nodes_[static_cast<std::size_t>(centre - first_)];
  const Node& after = nodes_[static_cast<std::size_t>(centre + 1 - first_)];
  const double n = t - centre;
  // Right ascensions put next to the middle one across 0 and 2 pi.
  const double ra = Interpolate3(middle.Ra + ReduceAngleSigned(before.Ra - middle.Ra), middle.Ra,
                                 middle.Ra + ReduceAngleSigned(after.Ra - middle.Ra), n);
  const double de = Interpolate3(before.De, middle.De, after.De, n);
  // T is taken from t itself, so the sidereal time is that of the exact instant and not of a node.
  return model_.AltitudeOf(JulianCenturies(JulianDay(model_.Year(), model_.Month(), t)), ra, de);
}

SunTrack::Node SunTrack::NodeOf(int day) const {
  Node node{};
  SunEquatorial(JulianCenturies(JulianDay(model_.Year(), model_.Month(), day)), model_.DeltaPsi(), &node.Ra,
                &node.De);
  return node;
}

}  // namespace night_engine
