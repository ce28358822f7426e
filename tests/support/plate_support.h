// Test support for plate solutions: an owned, cleared record and a synthetic
// camera whose sky positions come from the textbook gnomonic projection
// (standard coordinates X towards the east, Y towards the north), computed
// in double precision independently of the code under test.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "calibration/calibration.h"

// A PlateSolution filled with zero bytes, as the tool allocates it; frees its
// plate-constant matrix with it.
struct PlateDeleter {
  void operator()(PlateSolution* record) const { FreePlateSolution(record); }
};
using PlatePtr = std::unique_ptr<PlateSolution, PlateDeleter>;

inline PlatePtr NewClearedPlate() { return PlatePtr(NewPlateSolution()); }

// Sets the order and allocates the matching plate-constant matrix.
inline void AllocatePlateConstants(PlateSolution* record, int order) {
  record->OrderOfPlateConstants = static_cast<std::int16_t>(order);
  (void)ReallocatePlateConstants(record);
}

struct SkyPosition {
  double ra;  // radians
  double de;  // radians
};

// Inverse gnomonic projection: standard coordinates (X east, Y north, in
// units of the tangent-plane distance) about (ra0, de0) to the sky.
inline SkyPosition GnomonicToSky(double x, double y, double ra0, double de0) {
  const double denom = std::cos(de0) - y * std::sin(de0);
  double ra = ra0 + std::atan2(x, denom);
  const double de = std::atan2(std::sin(de0) + y * std::cos(de0), std::hypot(x, denom));
  ra = std::fmod(ra, 2.0 * std::numbers::pi);
  if (ra < 0.0) ra += 2.0 * std::numbers::pi;
  return {ra, de};
}

// Forward gnomonic projection of (ra, de) about (ra0, de0), radians.
inline void SkyToGnomonic(double ra, double de, double ra0, double de0, double* x, double* y) {
  const double cosC = std::sin(de0) * std::sin(de) + std::cos(de0) * std::cos(de) * std::cos(ra - ra0);
  *x = std::cos(de) * std::sin(ra - ra0) / cosC;
  *y = (std::cos(de0) * std::sin(de) - std::sin(de0) * std::cos(de) * std::cos(ra - ra0)) / cosC;
}

// Angle between two sky positions, degrees.
inline double SeparationDeg(double ra1, double de1, double ra2, double de2) {
  const double a = std::sin((de2 - de1) / 2.0);
  const double b = std::sin((ra2 - ra1) / 2.0);
  const double h = a * a + std::cos(de1) * std::cos(de2) * b * b;
  return 2.0 * std::asin(std::sqrt(std::fmin(1.0, h))) * 180.0 / std::numbers::pi;
}
