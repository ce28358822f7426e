/*
 * Spherical geometry linking a meteor's path to a candidate radiant. The path's two end points fix
 * a great-circle frame. ViewRadiant takes a radiant in horizontal coordinates, corrects it for
 * zenith attraction, converts it to equatorial coordinates and places it relative to the path.
 * Further helpers estimate the meteor's height, its distance along the line of sight and its
 * angular velocity. Clamping keeps asin and acos defined when rounding pushes an argument just
 * past ±1.
 */
#include "ephemeris/radiant_geometry.h"

#include <algorithm>
#include <cmath>

#include "common/units.h"

namespace {

// Earth radius and its square as the height model holds them (the square as
// a single-precision constant), km.
constexpr double kEarthRadius = 6371.0;
constexpr double kEarthRadiusSquared = 40589640.0;
// This is the 2R in the 2RH term of LineOfSightRange.
constexpr double kEarthDiameter = 12742.0;

}  // namespace

double ClampedAsin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

double ClampedAcos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

// This needs a velocity of at least √125, about 11.18, or the square root goes negative. For
// velocity 30 the factor is √775 / 30, about 0.928.
double ZenithAttractionFactor(double velocity) { return std::sqrt(velocity * velocity - 125.0) / velocity; }

// w is half the zenith distance. With factor below 1 the result is positive, and the caller adds
// it to the altitude. At altitude 0 with factor 0.928, w is 0.785, asin(0.656) is 0.716, and the
// result is about 0.07 rad, roughly 4°.
double ZenithAttraction(double altitude, double factor) {
  const double w = Pi / 4.0 - altitude / 2.0;
  return w - ClampedAsin(factor * std::sin(w));
}

PathCircle FitPathCircle(double a1, double d1, double a2, double d2) {
  PathCircle circle{};
  // Coincident end points define no great circle, so the frame and the length stay zero.
  circle.Degenerate = a1 == a2 && d1 == d2;
  if (circle.Degenerate) return circle;
  SetPathFrameThrough(a1, d1, a2, d2, &circle.Frame);
  double latitude = 0.0;
  SkyToPathFrame(&circle.Frame, a1, d1, &circle.FirstLongitude, &latitude);
  // Length is the great-circle arc between the ends, from the spherical law of cosines.
  circle.Length = ClampedAcos(std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(a2 - a1));
  return circle;
}

// l is measured from the first end, so the first end lies at l = 0 and b is the angle off the
// path's circle.
void PathCoordinates(const PathCircle& circle, double alpha, double sinDelta, double cosDelta, double* b,
                     double* l) {
  double v[3] = {std::cos(alpha) * cosDelta, std::sin(alpha) * cosDelta, sinDelta};
  ToPathFrame(&circle.Frame, v, v);
  PathFrameAngles(v, l, b);
  *l -= circle.FirstLongitude;
}

// Rotates the point (l, b) by angle about the axis through (lambda, 0) on the circle. With angle
// 0, bTurned is b and lTurned is l, up to a whole turn.
void TurnAboutCirclePoint(double l, double b, double lambda, double angle, double* lTurned, double* bTurned) {
  const double u = l - lambda;
  const double sinU = std::sin(u), cosU = std::cos(u);
  const double sinB = std::sin(b), cosB = std::cos(b);
  const double sinG = std::sin(angle), cosG = std::cos(angle);
  *bTurned = ClampedAsin(cosG * sinB - sinG * cosB * sinU);
  *lTurned = lambda + std::atan2(cosB * cosG * sinU + sinB * sinG, cosB * cosU);
}

void RadiantHorizontal(double hourAngle, double delta, const SiteLatitude& site, double* azimuth,
                       double* altitude) {
  const double cosH = std::cos(hourAngle), sinH = std::sin(hourAngle);
  const double cosD = std::cos(delta), sinD = std::sin(delta);
  // x, y and z are the direction in the horizon frame. Azimuth is atan2(y, x), measured from the
  // south and positive westward, and ApparentRadiant uses the same convention.
  const double x = cosH * cosD * site.Sin - sinD * site.Cos;
  const double y = sinH * cosD;
  const double z = cosH * cosD * site.Cos + site.Sin * sinD;
  const double horizontal = x * x + y * y;
  // The direction has no horizontal part, so azimuth is set to 0.
  if (horizontal == 0.0) {
    *azimuth = 0.0;
    *altitude = Pi / 2.0;
    return;
  }
  *azimuth = std::atan2(y, x);
  *altitude = std::atan(z / std::sqrt(horizontal));
}

void ApparentRadiant(double azimuth, double altitude, const SiteLatitude& site, double siderealTime,
                     double* alpha, double* delta) {
  const double sinH = std::sin(altitude), cosH = std::cos(altitude);
  const double sinA = std::sin(azimuth), cosA = std::cos(azimuth);
  *delta = ClampedAsin(site.Sin * sinH - cosH * site.Cos * cosA);
  *alpha = siderealTime - std::atan2(sinA * cosH, site.Cos * sinH + site.Sin * cosH * cosA);
}

MeteorPath MeteorPathBetween(double raFirst, double deFirst, double raLast, double deLast) {
  MeteorPath path{};
  path.FirstRa = raFirst * RadiansPerHour;
  path.FirstDe = deFirst * RadiansPerDegree;
  path.LastRa = raLast * RadiansPerHour;
  path.LastDe = deLast * RadiansPerDegree;
  path.SinFirstDe = std::sin(path.FirstDe);
  path.CosFirstDe = std::cos(path.FirstDe);
  path.SinLastDe = std::sin(path.LastDe);
  path.CosLastDe = std::cos(path.LastDe);
  path.Circle = FitPathCircle(path.FirstRa, path.FirstDe, path.LastRa, path.LastDe);
  return path;
}

bool ViewRadiant(const MeteorPath& path, double azimuth, double altitude, double factor,
                 const SiteLatitude& site, double siderealTime, RadiantView* view) {
  // Zenith attraction only raises the altitude. A radiant still below the horizon returns false
  // with only Altitude filled in.
  view->Altitude = altitude + ZenithAttraction(altitude, factor);
  if (view->Altitude < 0.0) return false;
  ApparentRadiant(azimuth, view->Altitude, site, siderealTime, &view->Ra, &view->De);
  const double sinDe = std::sin(view->De), cosDe = std::cos(view->De);
  view->FirstArc =
      ClampedAcos(path.SinFirstDe * sinDe + path.CosFirstDe * cosDe * std::cos(path.FirstRa - view->Ra));
  view->LastArc =
      ClampedAcos(path.SinLastDe * sinDe + path.CosLastDe * cosDe * std::cos(path.LastRa - view->Ra));
  PathCoordinates(path.Circle, view->Ra, sinDe, cosDe, &view->B, &view->L);
  return true;
}

bool RadiantLiesBehindPath(const RadiantView& view, double length) {
  // With sin L > 0 the radiant lies ahead of the path's direction, never behind it.
  if (std::sin(view.L) > 0.0) return false;
  // A radiant is not behind the path when it is above 30° and half its arc to the first end is
  // shorter than length.
  return !(view.Altitude > Pi / 6.0 && view.FirstArc / 2.0 < length);
}

double SineOfAltitude(double alpha, double delta, const SiteLatitude& site, double siderealTime) {
  return std::cos(delta) * site.Cos * std::cos(alpha - siderealTime) + std::sin(delta) * site.Sin;
}

// For velocity 40, offset 0 and 45°, the height is 19.2 + 79 − 4.5 = 93.7.
double MeteorMiddleHeight(double velocity, double heightOffset, double apparentAltitudeDeg) {
  return 0.48 * velocity + 79.0 + heightOffset - apparentAltitudeDeg / 10.0;
}

// This solves (R+H)² = R² + d² + 2Rd·sin h for the range d. At the zenith, where sin h is 1, it
// gives d = H.
double LineOfSightRange(double sinAltitude, double height) {
  return std::sqrt(kEarthRadiusSquared * sinAltitude * sinAltitude + kEarthDiameter * height +
                   height * height) -
         kEarthRadius * sinAltitude;
}

// The result is the rate in degrees that the speed across the line of sight sweeps at that range,
// in the time unit of velocity.
double AngularVelocitySeen(double velocity, double sinRadiantDistance, double range) {
  return DegreesPerRadian * velocity * sinRadiantDistance / range;
}
