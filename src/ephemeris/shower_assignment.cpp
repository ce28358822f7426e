#include "ephemeris/shower_assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/radiant_geometry.h"

namespace {

// Sidereal hours of one UT day at the local sidereal rate
// (24.065709832360412).
constexpr double kSiderealDay = 24.0 * LocalSiderealRate;

// Paths at least this long (radians, 2 degrees) or this fast (degrees per
// second) are judged by their direction, offset and velocity.
constexpr double kLongPath = 0.035;
constexpr double kFastPath = 2.0;

// Lowest velocity of the velocity interval and the highest, km/s.
constexpr int kLowestVelocity = 12;
constexpr int kHighestVelocity = 71;

// What one call knows of the meteor.
struct Meteor {
  MeteorPath Path;
  double AngularVelocity;  // degrees per second
  double HeightOffset;     // km
  double SinFirstAltitude;
  double DurationLift;  // 20 km per second of the meteor's duration
};

// Angular velocity expected for a meteor of `velocity` km/s from a radiant
// seen at `view`, degrees per second.
double ExpectedAt(const Meteor& meteor, const RadiantView& view, double velocity) {
  const double height = MeteorMiddleHeight(velocity, meteor.HeightOffset, view.Altitude * DegreesPerRadian) +
                        meteor.DurationLift;
  return AngularVelocitySeen(velocity, std::sin(view.FirstArc),
                             LineOfSightRange(meteor.SinFirstAltitude, height));
}

// Expected angular velocity and its tolerance for a shower, degrees per second.
void ExpectedVelocity(const Meteor& meteor, const RadiantView& view, const ShowerEntry& shower,
                      double* expected, double* tolerance) {
  if (shower.VelocityRange == 0) {
    *expected = ExpectedAt(meteor, view, shower.Velocity);
    *tolerance = 0.2 * *expected + 2.0;
    return;
  }
  const int low = std::max(shower.Velocity - shower.VelocityRange, kLowestVelocity);
  const int high = std::min(shower.Velocity + shower.VelocityRange, kHighestVelocity);
  const double wLow = ExpectedAt(meteor, view, low);
  const double wHigh = ExpectedAt(meteor, view, high);
  *expected = (wLow + wHigh) / 2.0;
  *tolerance = std::fabs(wHigh - wLow) / 2.0;
}

void CopyCode(MeteorTrack* track, const ShowerEntry& shower) {
  std::memcpy(track->ShowerCode, shower.Code, 3);
  track->ShowerCode[3] = '\0';
}

}  // namespace

bool RadiantWithinMargins(double b, double l, double length, double radius, double* shift) {
  const double half = length / 2.0;
  const double pathMargin = PathAngleMarginDeg * RadiansPerDegree;
  const double radiantMargin = RadiantMarginDeg * RadiansPerDegree;
  // Axes of the two turns: the circle point at the middle of the path (its
  // opposite point for a radiant on the positive side), then the point a
  // quarter turn from it.
  const double firstAxis = b > 0.0 ? Pi + half : half;
  const double secondAxis = b > 0.0 ? half - Pi / 2.0 : half + Pi / 2.0;
  double l2 = 0.0, b2 = 0.0, l3 = 0.0, b3 = 0.0;
  TurnAboutCirclePoint(l, b, firstAxis, pathMargin, &l2, &b2);
  TurnAboutCirclePoint(l2, b2, secondAxis, radiantMargin, &l3, &b3);
  *shift = ClampedAcos(std::cos(b) * std::cos(b3) * std::cos(l3 - l) + std::sin(b) * std::sin(b3));
  // A radiant exactly on the path's circle lies within any margin.
  return b == 0.0 || (b < 0.0 && b3 > 0.0) || (b > 0.0 && b3 < 0.0) || std::fabs(b3) <= radius;
}

void AssignShower(MeteorTrack* track, PlateSolution* plate, ShowerEntry* list, int count) {
  std::memcpy(track->ShowerCode, "SPO", 4);
  track->ExpectedAngularVelocity = 0.0F;
  track->RadiantDistance = 0.0F;
  const int n = track->NumOfPoints;
  if (n < 1 || n > MaxMeteorPoints || count < 1) return;

  Meteor meteor{};
  meteor.Path =
      MeteorPathBetween(track->MeanRa[0], track->MeanDe[0], track->MeanRa[n - 1], track->MeanDe[n - 1]);
  meteor.AngularVelocity = track->AngularVelocity;
  meteor.HeightOffset = track->HeightOffset;
  const PathCircle& circle = meteor.Path.Circle;
  const double length = circle.Length;
  meteor.DurationLift = 20.0 * length * DegreesPerRadian / meteor.AngularVelocity;

  const double t = ObservationTime.Hour + ObservationTime.Minute / 60.0 + ObservationTime.Second / 3600.0;
  double lstHours = plate->SiderealTime0h + LocalSiderealRate * t;
  // The list and SiderealTime0h then belong to the next day.
  if (t > 12.0 && EveningDateFlag != 0) lstHours -= kSiderealDay;
  const double lst = ReduceAngle(lstHours * RadiansPerHour);
  const double phi = plate->Latitude * RadiansPerDegree;
  const SiteLatitude site{std::sin(phi), std::cos(phi)};
  meteor.SinFirstAltitude = SineOfAltitude(meteor.Path.FirstRa, meteor.Path.FirstDe, site, lst);

  const bool judgedByMotion =
      !circle.Degenerate && (length >= kLongPath || meteor.AngularVelocity >= kFastPath);
  double best = 100.0;
  for (int k = 0; k < count; ++k) {
    const ShowerEntry& shower = list[k];
    const double radius = shower.RadiantDiameter * Pi / 360.0;
    double azimuth = 0.0, altitude = 0.0;
    RadiantHorizontal(lst - shower.RadiantRa, shower.RadiantDe, site, &azimuth, &altitude);
    RadiantView view{};
    if (!ViewRadiant(meteor.Path, azimuth, altitude, ZenithAttractionFactor(shower.Velocity), site, lst,
                     &view)) {
      continue;
    }

    if (!judgedByMotion) {
      // Short or slow: both end points near the radiant; the last shower
      // that passes wins.
      const double limit = radius + RadiantMarginDeg * RadiansPerDegree;
      if (view.FirstArc < limit && view.LastArc < limit) {
        CopyCode(track, shower);
        track->RadiantDistance = static_cast<float>(std::min(view.FirstArc, view.LastArc) * DegreesPerRadian);
        track->ExpectedAngularVelocity = 1.0F;
        best = 0.0;
      }
      continue;
    }

    if (!RadiantLiesBehindPath(view, length)) continue;
    double shift = 0.0;
    if (!RadiantWithinMargins(view.B, view.L, length, radius, &shift)) continue;
    const double offset = std::fabs(view.B);
    if (offset > 1.5 * (radius + shift)) continue;
    double expected = 0.0, tolerance = 0.0;
    ExpectedVelocity(meteor, view, shower, &expected, &tolerance);
    const double miss = std::fabs(meteor.AngularVelocity - expected);
    if (miss > tolerance) continue;
    const double score = 50.0 * miss / tolerance + 50.0 * offset / (radius + shift);
    if (score < best) {  // a score that is no number assigns nothing
      best = std::trunc(score);
      CopyCode(track, shower);
      track->ExpectedAngularVelocity = static_cast<float>(expected);
      track->RadiantDistance = static_cast<float>(offset * DegreesPerRadian);
    }
  }
}
