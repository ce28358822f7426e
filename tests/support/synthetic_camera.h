// A synthetic calibrated camera for the sky-to-pixel tests and benchmarks:
// plate constants set directly (scale, rotation and an optional cubic
// distortion), and its textbook geometry in double precision, independent of
// the code under test.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "calibration/calibration.h"
#include "support/plate_support.h"

struct CameraGeometry {
  double raHours = 5.5;      // tangent point
  double deDeg = 10.0;
  double scaleDeg = 0.15;    // degrees per pixel at the tangent point
  double rotationDeg = 0.0;  // turn of the pixel axes against the standard coordinates
  double cubic = 0.0;        // radial term: xi, eta grow by cubic r^2 times their linear part
  int order = 1;             // 1 or 3 (3 holds the cubic term)
  float centerX = 192.0F;    // plate centre, pixels
  float centerY = 144.0F;
};

// A wide-field PAL camera in Orion: 0.15 degrees per pixel (about 57 x 43
// degrees), turned by 12 degrees; of order 3 it adds a barrel distortion of
// about 6 % at the corners.
inline CameraGeometry WideFieldCamera(int order) {
  CameraGeometry g;
  g.raHours = 5.5;
  g.deDeg = 5.0;
  g.scaleDeg = 0.15;
  g.rotationDeg = 12.0;
  g.order = order;
  g.cubic = order == 3 ? -1.0e-6 : 0.0;
  return g;
}

// The record's standard coordinates of pixel (x, y): xi towards decreasing
// RA, eta towards decreasing Dec, radians.
inline void CameraStandard(const CameraGeometry& g, double x, double y, double* xi, double* eta) {
  const double s = g.scaleDeg * std::numbers::pi / 180.0;
  const double t = g.rotationDeg * std::numbers::pi / 180.0;
  const double dx = x - g.centerX;
  const double dy = y - g.centerY;
  const double r2 = g.order == 3 ? dx * dx + dy * dy : 0.0;
  *xi = s * (std::cos(t) * dx - std::sin(t) * dy) + g.cubic * s * r2 * dx;
  *eta = s * (std::sin(t) * dx + std::cos(t) * dy) + g.cubic * s * r2 * dy;
}

// Tangent point as the float record holds it, radians.
inline double CameraRa0(const CameraGeometry& g) {
  return static_cast<float>(g.raHours * std::numbers::pi / 12.0);
}
inline double CameraDe0(const CameraGeometry& g) {
  return static_cast<float>(g.deDeg * std::numbers::pi / 180.0);
}

// Sky position of pixel (x, y) at the reference instant by the textbook
// gnomonic projection (whose X points east and Y north).
inline textbook::SkyPosition CameraPixelToSky(const CameraGeometry& g, double x, double y) {
  double xi = 0.0;
  double eta = 0.0;
  CameraStandard(g, x, y, &xi, &eta);
  return textbook::GnomonicToSky(-xi, -eta, CameraRa0(g), CameraDe0(g));
}

// FieldSizeDeg of the camera: the angle along the vertical centre line of a
// frame of `height` pixels, rounded to whole degrees.
inline int CameraFieldSizeDeg(const CameraGeometry& g, int width, int height) {
  const textbook::SkyPosition top = CameraPixelToSky(g, width / 2, 0);
  const textbook::SkyPosition bottom = CameraPixelToSky(g, width / 2, height - 1);
  return static_cast<int>(std::floor(textbook::SeparationDeg(top.ra, top.de, bottom.ra, bottom.de) + 0.5));
}

// Fills `record` with the camera's calibration, as a fit would (it also
// raises PlateFitCount, which every fit does).
inline void SetSyntheticCamera(PlateSolution* record, const CameraGeometry& g) {
  AllocatePlateConstants(record, g.order);
  const double a0 = CameraRa0(g);
  const double d0 = CameraDe0(g);
  record->CenterRa = static_cast<float>(a0);
  record->CenterDe = static_cast<float>(d0);
  record->CenterOfPlateX = g.centerX;
  record->CenterOfPlateY = g.centerY;
  record->CenterVector[0] = static_cast<float>(std::cos(a0) * std::cos(d0));
  record->CenterVector[1] = static_cast<float>(std::sin(a0) * std::cos(d0));
  record->CenterVector[2] = static_cast<float>(std::sin(d0));
  record->AxisP[0] = static_cast<float>(std::cos(a0) * std::sin(d0));
  record->AxisP[1] = static_cast<float>(std::sin(a0) * std::sin(d0));
  record->AxisP[2] = static_cast<float>(-std::cos(d0));
  record->AxisQ[0] = static_cast<float>(std::sin(a0));
  record->AxisQ[1] = static_cast<float>(-std::cos(a0));
  record->AxisQ[2] = 0.0F;

  const double s = g.scaleDeg * std::numbers::pi / 180.0;
  const double t = g.rotationDeg * std::numbers::pi / 180.0;
  double** k = record->PlateConstants;
  for (int i = 1; i <= record->NumOfPlateConstants; ++i) k[i][1] = k[i][2] = 0.0;
  k[1][1] = s * std::cos(t);
  k[2][1] = -s * std::sin(t);
  k[1][2] = s * std::sin(t);
  k[2][2] = s * std::cos(t);
  if (g.order == 3) {
    k[7][1] = k[9][1] = g.cubic * s;   // dx^3 + dx dy^2
    k[8][2] = k[10][2] = g.cubic * s;  // dx^2 dy + dy^3
  }
  ++PlateFitCount;
}

inline PlatePtr MakeSyntheticCamera(const CameraGeometry& g) {
  PlatePtr record = NewClearedPlate();
  SetSyntheticCamera(record.get(), g);
  return record;
}
