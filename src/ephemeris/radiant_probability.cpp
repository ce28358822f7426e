/*
 * Scores every pair of candidate radiant and velocity for one meteor and finds the best pair. The
 * path's great circle is fitted once from its end points. Each radiant that can rise is put into
 * horizontal coordinates; for each velocity, ViewRadiant lifts it by zenith attraction and places
 * it in the path's frame, and only radiants behind the first point are kept. The weight compares
 * the measured angular velocity with the mean of the angular velocities predicted at both ends,
 * and penalises distance from the path's circle.
 */
#include "ephemeris/radiant_probability.h"

#include <cmath>
#include <cstddef>

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/radiant_geometry.h"

namespace {

// Lowest true altitude of a candidate radiant, radians (5 degrees below the
// horizon, where zenith attraction can still lift it).
constexpr double kLowestAltitude = -0.087266462599716474;
// Weights below this are stored as 0.
constexpr double kLeastWeight = 0.00001;

}  // namespace

void ComputeRadiantProbability(float raFirst, float deFirst, float raLast, float deLast, float heightOffset,
                               float angularVelocity, float latitude, float siderealTime, int radiantCount,
                               int velocityCount, const float* radiantRa, const float* radiantDe,
                               const float* velocities, int normalize, double* grid, double* bestRa,
                               double* bestDe, double* bestVelocity) {
  // Returns before any output is written, so the best-pair outputs keep their old values.
  if (radiantCount < 1 || velocityCount < 1) return;
  *bestRa = radiantRa[0];
  *bestDe = radiantDe[0];
  *bestVelocity = velocities[0];
  // The product is taken in size_t so that large counts cannot overflow int.
  const std::size_t cells = static_cast<std::size_t>(radiantCount) * static_cast<std::size_t>(velocityCount);
  for (std::size_t k = 0; k < cells; ++k) grid[k] = 0.0;

  const MeteorPath path = MeteorPathBetween(raFirst, deFirst, raLast, deLast);
  // The grid is already zeroed and the best pair is set to the first candidates, so a degenerate
  // path returns those.
  if (path.Circle.Degenerate) return;
  const double theta = ReduceAngle(siderealTime * RadiansPerHour);
  const double phi = latitude * RadiansPerDegree;
  const SiteLatitude site{std::sin(phi), std::cos(phi)};
  const double sinFirstAltitude = SineOfAltitude(path.FirstRa, path.FirstDe, site, theta);
  const double sinLastAltitude = SineOfAltitude(path.LastRa, path.LastDe, site, theta);
  const double omega = angularVelocity;
  // The path length in degrees divided by omega gives the duration in seconds, and each second is
  // 20 km of height. For example, 10 degrees at 20 degrees per second is 0.5 s, or 10 km: the
  // first point is taken 10 km above the middle height and the last point 10 km below it.
  const double durationLift = 20.0 * path.Circle.Length * DegreesPerRadian / omega;  // km
  // This is the width of the mismatch exponential. For omega 20 it is 0.8 degrees per second.
  const double velocityScale = 0.02 * omega + 0.4;

  double sum = 0.0, highest = 0.0;
  for (int i = 0; i < radiantCount; ++i) {
    // Radiants that never rise even with zenith attraction.
    if (latitude > 0.0F && radiantDe[i] < latitude - 95.0F) continue;
    // At latitude -40, for example, a declination above 55 is skipped.
    if (latitude < 0.0F && radiantDe[i] > latitude + 95.0F) continue;
    double azimuth = 0.0, altitude = 0.0;
    RadiantHorizontal(theta - radiantRa[i] * RadiansPerDegree, radiantDe[i] * RadiansPerDegree, site,
                      &azimuth, &altitude);
    if (altitude < kLowestAltitude) continue;
    for (int j = 0; j < velocityCount; ++j) {
      const double v = velocities[j];
      RadiantView view{};
      if (!ViewRadiant(path, azimuth, altitude, ZenithAttractionFactor(v), site, theta, &view)) continue;
      if (!RadiantLiesBehindPath(view, path.Circle.Length)) continue;
      const double middle = MeteorMiddleHeight(v, heightOffset, view.Altitude * DegreesPerRadian);
      const double wFirst = AngularVelocitySeen(v, std::sin(view.FirstArc),
                                                LineOfSightRange(sinFirstAltitude, middle + durationLift));
      const double wLast = AngularVelocitySeen(v, std::sin(view.LastArc),
                                               LineOfSightRange(sinLastAltitude, middle - durationLift));
      const double expected = (wFirst + wLast) / 2.0;
      // Each degree of |B| off the circle multiplies the weight by exp(-0.8), about 0.45.
      double weight = std::exp(-std::fabs(omega - expected) / velocityScale) *
                      std::exp(-0.8 * std::fabs(view.B) * DegreesPerRadian);
      if (!(weight >= kLeastWeight)) weight = 0.0;  // also a weight that is no number
      grid[static_cast<std::size_t>(i) * static_cast<std::size_t>(velocityCount) +
           static_cast<std::size_t>(j)] = weight;
      sum += weight;
      // The strict comparison keeps the first of several equal weights.
      if (weight > highest) {
        highest = weight;
        *bestRa = radiantRa[i];
        *bestDe = radiantDe[i];
        *bestVelocity = velocities[j];
      }
    }
  }
  // A zero sum leaves the grid unscaled rather than dividing it by 0.
  if (normalize != 0 && sum > 0.0) {
    for (std::size_t k = 0; k < cells; ++k) grid[k] /= sum;
  }
}
