// Geometry of meteors and their radiants, shared by the shower list, the
// shower assignment, the radiant probability and the radiant visibility.
//
// Angles are radians, azimuths counted from the south through the west,
// heights and distances kilometres, velocities km/s.  Every argument of an
// arc sine or arc cosine is clamped to [-1, 1] first; divisions follow IEEE
// arithmetic.
#pragma once

#include "calibration/geometry/path_frame.h"

// x: any value; returns asin of x clamped to [-1, 1].
double ClampedAsin(double x);

// x: any value; returns acos of x clamped to [-1, 1].
double ClampedAcos(double x);

// velocity: km/s, at least sqrt(125); returns sqrt(v^2 - 125) / v, the ratio
// of the meteoroid's speed far from the Earth to its speed on arrival.
double ZenithAttractionFactor(double velocity);

// altitude: true altitude of the radiant, radians; factor: from
// ZenithAttractionFactor.  Returns the zenith attraction N = w - asin(k sin w)
// with w = pi/4 - altitude/2, radians: what the Earth's gravity lifts the
// apparent radiant above the true one.
double ZenithAttraction(double altitude, double factor);

// The great circle of a meteor's path, oriented from its first point to its
// last, as a frame whose equator is the circle (calibration/geometry/path_frame.h):
// a sky position has a latitude b from the circle, positive on the side of
// the circle's pole u1 x u2 (the pole about which the path runs
// counter-clockwise), and a longitude l along it, counted here from the
// first point, so that the last point lies at Length.
struct PathCircle {
  PathFrame Frame;
  double FirstLongitude;  // frame longitude of the first point, radians
  double Length;          // arc from the first point to the last, radians [0, pi]
  bool Degenerate;        // both points equal: no circle, Length 0
};

// a1, d1: first point, a2, d2: last point (right ascension, declination,
// radians).
PathCircle FitPathCircle(double a1, double d1, double a2, double d2);

// circle: from FitPathCircle (not degenerate); alpha: right ascension of a
// sky position, radians; sinDelta, cosDelta: of its declination; b, l: out,
// its latitude [-pi/2, pi/2] and longitude in the circle's frame, radians.
void PathCoordinates(const PathCircle& circle, double alpha, double sinDelta, double cosDelta, double* b,
                     double* l);

// (l, b): a position in a path frame; lambda: longitude of the turning axis's
// point on the circle; angle: the turn, radians.  Gives the position turned
// about the axis through the circle point at lambda.
void TurnAboutCirclePoint(double l, double b, double lambda, double angle, double* lTurned, double* bTurned);

// Sines and cosines of the site's latitude, computed once per call.
struct SiteLatitude {
  double Sin;
  double Cos;
};

// hourAngle, delta: radiant, radians; site: latitude; azimuth, altitude: out,
// radians.  A radiant in the zenith gets azimuth 0 and altitude pi/2.
void RadiantHorizontal(double hourAngle, double delta, const SiteLatitude& site, double* azimuth,
                       double* altitude);

// azimuth: of the radiant; altitude: its apparent altitude; siderealTime:
// local sidereal time, radians; alpha, delta: out, the apparent radiant.
void ApparentRadiant(double azimuth, double altitude, const SiteLatitude& site, double siderealTime,
                     double* alpha, double* delta);

// A meteor's mean path: its end points and its great circle.
struct MeteorPath {
  double FirstRa, FirstDe;  // first point, radians
  double LastRa, LastDe;    // last point, radians
  double SinFirstDe, CosFirstDe, SinLastDe, CosLastDe;
  PathCircle Circle;
};

// raFirst, raLast: hours; deFirst, deLast: degrees.
MeteorPath MeteorPathBetween(double raFirst, double deFirst, double raLast, double deLast);

// A radiant as the meteor sees it: lifted by zenith attraction and placed in
// the path's frame.
struct RadiantView {
  double Altitude;  // apparent altitude, radians
  double Ra, De;    // apparent radiant, radians
  double FirstArc;  // arc from the apparent radiant to the first point, radians
  double LastArc;   // to the last point
  double B, L;      // the apparent radiant in the path's frame (see PathCircle), radians
};

// path: the meteor; azimuth, altitude: the true radiant's horizontal position,
// radians; factor: ZenithAttractionFactor of the velocity; siderealTime:
// local, radians; view: out.  Returns false, leaving the view partly filled,
// when the apparent radiant is below the horizon.  B and L are meaningless
// for a degenerate path.
bool ViewRadiant(const MeteorPath& path, double azimuth, double altitude, double factor,
                 const SiteLatitude& site, double siderealTime, RadiantView* view);

// view: of a radiant; length: the path's length, radians.  True when the
// radiant lies behind the first point (sin L <= 0) and, for an apparent
// radiant above 30 degrees, the path is no longer than half the first point's
// arc from it.
bool RadiantLiesBehindPath(const RadiantView& view, double length);

// alpha, delta: a sky position, radians; siderealTime: local, radians.
// Returns the sine of its altitude.
double SineOfAltitude(double alpha, double delta, const SiteLatitude& site, double siderealTime);

// velocity: km/s; heightOffset: km; apparentAltitudeDeg: the radiant's
// apparent altitude, degrees.  Returns the model height of a meteor's middle,
// km: 0.48 v + 79 + offset - altitude/10.
double MeteorMiddleHeight(double velocity, double heightOffset, double apparentAltitudeDeg);

// sinAltitude: sine of the altitude of a point of the path; height: km.
// Returns the distance from the observer along the line of sight to that
// height over a sphere of radius 6371 km, km.
double LineOfSightRange(double sinAltitude, double height);

// velocity: km/s; sinRadiantDistance: sine of the point's arc from the
// radiant; range: km.  Returns the angular velocity seen there, degrees per
// second.
double AngularVelocitySeen(double velocity, double sinRadiantDistance, double range);
