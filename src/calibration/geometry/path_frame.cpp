/*
 * Builds the rotation between equatorial vectors and a meteor path's frame, and converts positions
 * both ways between right ascension and declination and path longitude and latitude. SetPathFrame
 * or SetPathFrameThrough must fill a PathFrame first. Its stored sines and cosines are then reused
 * by every conversion. Each conversion goes from angles to a unit vector, through the rotation,
 * and back to angles.
 */
#include "calibration/geometry/path_frame.h"

#include <algorithm>
#include <cmath>

#include "common/units.h"

namespace {

// b = 0, c = pi: the pole at the south celestial pole.
void SetFallbackFrame(PathFrame* frame) {
  frame->B = 0.0;
  frame->C = Pi;
  frame->CosB = 1.0;
  frame->SinB = 0.0;
  frame->CosC = -1.0;
  frame->SinC = 0.0;
}

void UnitVector(double ra, double de, double out[3]) {
  out[0] = std::cos(ra) * std::cos(de);
  out[1] = std::sin(ra) * std::cos(de);
  out[2] = std::sin(de);
}

}  // namespace

int SetPathFrame(const double pole[3], PathFrame* frame) {
  // A NaN length fails length > 0 as well, so the zero vector and a NaN pole both reach the
  // fallback.
  const double length = std::hypot(pole[0], pole[1], pole[2]);
  if (!(length > 0.0) || !std::isfinite(length)) {
    SetFallbackFrame(frame);
    return 0;
  }
  const double px = pole[0] / length;
  const double py = pole[1] / length;
  const double pz = std::clamp(pole[2] / length, -1.0, 1.0);
  // atan2 in place of the arc sines of the pole's coordinates: the same
  // angles, well conditioned near the celestial poles and on the axes.
  frame->B = -std::atan2(py, px);
  frame->C = std::atan2(std::hypot(px, py), pz);
  frame->CosB = std::cos(frame->B);
  frame->SinB = std::sin(frame->B);
  frame->CosC = std::cos(frame->C);
  frame->SinC = std::sin(frame->C);
  return 1;
}

int SetPathFrameThrough(double ra0, double de0, double ra1, double de1, PathFrame* frame) {
  double u0[3];
  double u1[3];
  UnitVector(ra0, de0, u0);
  UnitVector(ra1, de1, u1);
  // For example, points on the celestial equator at right ascensions 0 and pi/2 give the pole (0,
  // 0, 1), so B = 0 and C = 0: the identity frame.
  const double pole[3] = {u0[1] * u1[2] - u0[2] * u1[1], u0[2] * u1[0] - u0[0] * u1[2],
                          u0[0] * u1[1] - u0[1] * u1[0]};
  return SetPathFrame(pole, frame);
}

void ToPathFrame(const PathFrame* frame, const double v[3], double out[3]) {
  const double x1 = frame->CosB * v[0] - frame->SinB * v[1];
  const double y1 = frame->SinB * v[0] + frame->CosB * v[1];
  const double z = v[2];
  // Every input is held in a local before out is written, which is what lets out alias v.
  out[0] = frame->CosC * x1 - frame->SinC * z;
  out[1] = y1;
  out[2] = frame->SinC * x1 + frame->CosC * z;
}

void FromPathFrame(const PathFrame* frame, const double f[3], double out[3]) {
  // The inverse applies the transposed turns, the c turn first and then the b turn.
  const double x1 = frame->CosC * f[0] + frame->SinC * f[2];
  const double y1 = f[1];
  const double z = -frame->SinC * f[0] + frame->CosC * f[2];
  out[0] = frame->CosB * x1 + frame->SinB * y1;
  out[1] = -frame->SinB * x1 + frame->CosB * y1;
  out[2] = z;
}

void PathFrameAngles(const double f[3], double* longitude, double* latitude) {
  const double across = std::hypot(f[0], f[1]);
  *longitude = across > 0.0 ? std::atan2(f[1], f[0]) : 0.0;
  *latitude = std::atan2(f[2], across);
}

void SkyToPathFrame(const PathFrame* frame, double ra, double de, double* longitude, double* latitude) {
  double v[3];
  UnitVector(ra, de, v);
  ToPathFrame(frame, v, v);
  PathFrameAngles(v, longitude, latitude);
}

void PathFrameToSky(const PathFrame* frame, double longitude, double latitude, double* ra, double* de) {
  double v[3];
  UnitVector(longitude, latitude, v);
  FromPathFrame(frame, v, v);
  double alpha = 0.0;
  PathFrameAngles(v, &alpha, de);
  // Folds the [-pi, pi] longitude from PathFrameAngles into [0, 2 pi).
  if (alpha < 0.0) alpha += TwoPi;
  if (alpha >= TwoPi) alpha -= TwoPi;  // -tiny + 2 pi rounds to 2 pi
  *ra = alpha;
}
