#include "ephemeris/radiant_visibility.h"

#include <cmath>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/radiant_geometry.h"

namespace {

// Solar longitude gained in one sidereal day, degrees, and its reciprocal.
constexpr double kLongitudePerDay = 0.9829;
constexpr double kDaysPerLongitude = 1.0173974972021569;
// The step: 0.01 degree of solar longitude, the same in sidereal hours.
constexpr double kLongitudeStep = 0.01;
constexpr double kSiderealStep = 0.2441753993285176;
// Dark hours: the Sun below -10 degrees.  The curvature form applies to
// apparent altitudes up to 10 degrees.
constexpr double kDarkSun = -10.0 * RadiansPerDegree;
constexpr double kLowRadiant = 0.174532925199433;
constexpr double kEarthRadius = 6371.0;
constexpr double kEarthDiameter = 12742.0;
// Means below this are 0.
constexpr double kLeastVisibility = 0.01;

double ReduceDegrees(double x) {
  x -= 360.0 * std::floor(x / 360.0);
  return x >= 360.0 ? 0.0 : x;
}

// Visibility factor of a radiant at apparent altitude `altitude` (radians)
// for meteors of `velocity` km/s.
double VisibilityFactor(double altitude, double velocity) {
  const double zenithDistance = Pi / 2.0 - altitude;
  if (altitude > kLowRadiant) return std::cos(zenithDistance);
  if (!(altitude > 0.0)) return 0.0;
  const double height = MeteorMiddleHeight(velocity, 0.0, altitude * DegreesPerRadian);
  const double s = std::sqrt(height * height + kEarthDiameter * height);
  return 0.5 * (height + s * std::cos(zenithDistance) + kEarthRadius * (1.0 - std::sin(zenithDistance))) / s;
}

}  // namespace

void ComputeRadiantVisibility(float longitudeFrom, float longitudeTo, float radiantRa, float radiantDe,
                              float velocity, float* visibility) {
  for (int k = 0; k < VisibilityLatitudes; ++k) visibility[k] = 0.0F;
  if (!std::isfinite(longitudeFrom) || !std::isfinite(longitudeTo)) return;
  const double from = ReduceDegrees(longitudeFrom);
  double to = ReduceDegrees(longitudeTo);
  if (to < from) to += 360.0;

  // The period in whole sidereal days, centred on the middle of the given one.
  double span = std::floor((to - from) * kDaysPerLongitude + 0.5) * kLongitudePerDay;
  if (span < kLongitudePerDay) span = kLongitudePerDay;
  const double middle = (from + to) / 2.0;
  double start = middle - span / 2.0;
  double end = middle + span / 2.0;
  if (start < 0.0) start += 360.0;
  if (start >= 360.0) start -= 360.0;
  if (end < 0.0) end += 360.0;
  if (end >= 360.0) end -= 360.0;
  if (end < start) end += 360.0;

  const double obliquity = MeanObliquity(JulianCenturies(JulianDay(2005, 1, 1.0)));
  const double factor = ZenithAttractionFactor(velocity);
  const double alpha = radiantRa * RadiansPerDegree;
  const double delta = radiantDe * RadiansPerDegree;
  double sums[VisibilityLatitudes] = {};
  int darkSteps[VisibilityLatitudes] = {};
  double siderealHours = start / 15.0 + 12.0;
  for (int step = 0;; ++step) {
    const double lambda = start + step * kLongitudeStep;
    if (lambda > end) break;
    double sunRa = 0.0, sunDe = 0.0;
    EclipticToEquatorial(lambda * RadiansPerDegree, 0.0, obliquity, &sunRa, &sunDe);
    const double theta = siderealHours * RadiansPerHour;
    for (int k = 0; k < VisibilityLatitudes; ++k) {
      const double phi = (90 - k) * RadiansPerDegree;
      double azimuth = 0.0, sunAltitude = 0.0, altitude = 0.0;
      EquatorialToHorizontal(sunRa, sunDe, theta, phi, &azimuth, &sunAltitude);
      if (sunAltitude >= kDarkSun) continue;
      ++darkSteps[k];
      EquatorialToHorizontal(alpha, delta, theta, phi, &azimuth, &altitude);
      sums[k] += VisibilityFactor(altitude + ZenithAttraction(altitude, factor), velocity);
    }
    siderealHours += kSiderealStep;
    if (siderealHours >= 24.0) siderealHours -= 24.0;
  }

  for (int k = 0; k < VisibilityLatitudes; ++k) {
    const double mean = darkSteps[k] > 0 ? sums[k] / darkSteps[k] : 0.0;
    visibility[k] = mean < kLeastVisibility ? 0.0F : static_cast<float>(mean);
  }
}
