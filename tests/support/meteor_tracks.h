// Synthetic meteor tracks for the path tests and benchmarks: points that
// move along a great circle of known pole with a speed that changes at a
// constant rate, computed in double precision independently of the code
// under test; optionally seen through the wide-field camera (wcslib's TAN
// to pixels, Gaussian pixel noise, back through the textbook gnomonic
// projection) and with points moved across the path.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "calibration/calibration.h"
#include "support/synthetic_camera.h"
#include "support/wcs_camera.h"

using Vector3 = std::array<double, 3>;

inline Vector3 UnitVectorOf(double raRad, double deRad) {
  return {std::cos(raRad) * std::cos(deRad), std::sin(raRad) * std::cos(deRad), std::sin(deRad)};
}

inline Vector3 CrossOf(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline double DotOf(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline Vector3 Normalised(const Vector3& v) {
  const double n = std::sqrt(DotOf(v, v));
  return {v[0] / n, v[1] / n, v[2] / n};
}

// Angle between two directions, degrees (atan2 of sine and cosine: exact
// for small angles too).
inline double AngleDeg(const Vector3& a, const Vector3& b) {
  const Vector3 c = CrossOf(a, b);
  return std::atan2(std::sqrt(DotOf(c, c)), DotOf(a, b)) * 180.0 / std::numbers::pi;
}

// Right ascension (hours, [0, 24)) and declination (degrees) of a direction.
inline void RaDeOf(const Vector3& v, double* raHours, double* deDeg) {
  double ra = std::atan2(v[1], v[0]) * 12.0 / std::numbers::pi;
  if (ra < 0.0) ra += 24.0;
  *raHours = ra;
  *deDeg = std::atan2(v[2], std::hypot(v[0], v[1])) * 180.0 / std::numbers::pi;
}

// A motion along a great circle, fixed at the track's middle point.
struct MeteorMotion {
  double midRaHours = 5.5;  // position at the middle point's time
  double midDeDeg = 5.0;
  double directionDeg = 60.0;  // position angle of the motion there, from north through east
  double speedDegPerS = 25.0;  // at the first point
  double accelerationDegPerS2 = 0.0;
  double stepS = 0.04;       // time between points
  double startTimeS = 58.5;  // time of the first point within its minute
};

// The track's geometry: where its points lie at a given elapsed time.
class MotionPath {
 public:
  MotionPath(const MeteorMotion& m, int points) : m_(m) {
    const double d2r = std::numbers::pi / 180.0;
    const double a = m.midRaHours * std::numbers::pi / 12.0;
    const double d = m.midDeDeg * d2r;
    middle_ = UnitVectorOf(a, d);
    const Vector3 east = {-std::sin(a), std::cos(a), 0.0};
    const Vector3 north = {-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
    const double p = m.directionDeg * d2r;
    for (std::size_t k = 0; k < 3; ++k) tangent_[k] = std::cos(p) * north[k] + std::sin(p) * east[k];
    pole_ = CrossOf(middle_, tangent_);
    midElapsed_ = (points - 1) * m.stepS / 2.0;
  }

  // Pole of the circle: the motion runs anticlockwise about it.
  const Vector3& Pole() const { return pole_; }

  // Angle travelled after `elapsed` seconds, degrees.
  double TravelDeg(double elapsed) const {
    return m_.speedDegPerS * elapsed + 0.5 * m_.accelerationDegPerS2 * elapsed * elapsed;
  }
  double SpeedDegPerS(double elapsed) const { return m_.speedDegPerS + m_.accelerationDegPerS2 * elapsed; }

  // Direction of the point after `elapsed` seconds, moved `acrossDeg`
  // towards the pole.
  Vector3 At(double elapsed, double acrossDeg = 0.0) const {
    const double d2r = std::numbers::pi / 180.0;
    const double s = (TravelDeg(elapsed) - TravelDeg(midElapsed_)) * d2r;
    Vector3 v;
    for (std::size_t k = 0; k < 3; ++k) v[k] = std::cos(s) * middle_[k] + std::sin(s) * tangent_[k];
    const double c = acrossDeg * d2r;
    for (std::size_t k = 0; k < 3; ++k) v[k] = std::cos(c) * v[k] + std::sin(c) * pole_[k];
    return v;
  }

 private:
  MeteorMotion m_;
  Vector3 middle_{}, tangent_{}, pole_{};
  double midElapsed_ = 0.0;
};

// A track whose points are all used and whose derived fields hold a marker
// (-1000) that no routine writes.
inline MeteorTrack BlankTrack(int points) {
  MeteorTrack t;
  std::memset(&t, 0, sizeof t);
  t.NumOfPoints = points;
  t.NumOfUsedPoints = -1000;
  t.AngularVelocity = t.RmsDeviation = -1000.0F;
  t.PathTopAlt = t.PathTopAz = t.CircleTopAlt = t.CircleTopAz = -1000.0F;
  return t;
}

// Times of the points within their minute, as the track stores them.
inline float StoredTime(const MeteorMotion& m, int k) {
  return static_cast<float>(std::fmod(m.startTimeS + k * m.stepS, 60.0));
}

// Elapsed time of point k measured from the stored times (so that an exact
// track's positions belong to the times the code reads): each time that is
// smaller than the one before it is 60 s later.
inline std::vector<double> StoredElapsed(const MeteorTrack& t) {
  std::vector<double> elapsed(static_cast<std::size_t>(t.NumOfPoints));
  double previous = 0.0;
  for (int k = 0; k < t.NumOfPoints; ++k) {
    double tau = t.Time[k];
    if (k > 0 && tau < previous) tau += 60.0;
    elapsed[static_cast<std::size_t>(k)] = tau - static_cast<double>(t.Time[0]);
    previous = tau;
  }
  return elapsed;
}

inline void StorePoint(MeteorTrack* t, int k, const Vector3& v) {
  double ra = 0.0, de = 0.0;
  RaDeOf(v, &ra, &de);
  t->Ra[k] = static_cast<float>(ra);
  if (t->Ra[k] >= 24.0F) t->Ra[k] = 0.0F;
  t->De[k] = static_cast<float>(de);
}

// Points exactly on the motion at the stored times.
inline MeteorTrack ExactTrack(const MeteorMotion& m, int points) {
  MeteorTrack t = BlankTrack(points);
  for (int k = 0; k < points; ++k) t.Time[k] = StoredTime(m, k);
  const MotionPath path(m, points);
  const std::vector<double> elapsed = StoredElapsed(t);
  for (int k = 0; k < points; ++k) StorePoint(&t, k, path.At(elapsed[static_cast<std::size_t>(k)]));
  return t;
}

// A point moved across the path before it is measured.
struct MovedPoint {
  int index;
  double acrossDeg;
};

// Puts point k of a track of motion m (n points) where the motion is aheadS
// seconds after the point's stored time, moved acrossDeg across the path.
inline void MovePoint(MeteorTrack* t, const MeteorMotion& m, int k, double aheadS, double acrossDeg) {
  const MotionPath path(m, t->NumOfPoints);
  StorePoint(t, k, path.At(StoredElapsed(*t)[static_cast<std::size_t>(k)] + aheadS, acrossDeg));
}

// Points on the motion seen through `camera`: wcslib's TAN projection to
// pixels, Gaussian noise of noisePx pixels on each axis (seeded), back to
// the sky by the camera's textbook gnomonic projection.
inline MeteorTrack NoisyTrack(const MeteorMotion& m, int points, const CameraGeometry& camera, double noisePx,
                              unsigned seed, const std::vector<MovedPoint>& moved) {
  MeteorTrack t = BlankTrack(points);
  const MotionPath path(m, points);
  WcsTanCamera wcs(camera);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noisePx);
  for (int k = 0; k < points; ++k) {
    t.Time[k] = StoredTime(m, k);
    double across = 0.0;
    for (const MovedPoint& p : moved) across = p.index == k ? p.acrossDeg : across;
    double ra = 0.0, de = 0.0, x = 0.0, y = 0.0;
    RaDeOf(path.At(k * m.stepS, across), &ra, &de);
    if (!wcs.SkyToPixel(ra, de, &x, &y)) std::abort();
    x += noise(random);
    y += noise(random);
    const SkyPosition sky = CameraPixelToSky(camera, x, y);
    StorePoint(&t, k, UnitVectorOf(sky.ra, sky.de));
  }
  return t;
}

// Direction of a track's stored point, or of its mean-path point.
inline Vector3 MeasuredPoint(const MeteorTrack& t, int k) {
  return UnitVectorOf(t.Ra[k] * std::numbers::pi / 12.0, t.De[k] * std::numbers::pi / 180.0);
}
inline Vector3 MeanPoint(const MeteorTrack& t, int k) {
  return UnitVectorOf(t.MeanRa[k] * std::numbers::pi / 12.0, t.MeanDe[k] * std::numbers::pi / 180.0);
}
