// Textbook formulas in double precision, independent of the code under
// test: those of J. Meeus, Astronomical Algorithms (2nd ed.), for tests that
// turn dates and sky positions into horizontal coordinates, and the
// gnomonic projection (standard coordinates X towards the east, Y towards
// the north; e.g. Calabretta & Greisen 2002, "TAN") with the angle between
// two directions.
//
// They live in their own namespace: an inline helper with the name and
// signature of a library function would let the linker pick one definition
// for both, so that the code under test became its own oracle.
#pragma once

#include <cmath>
#include <numbers>

namespace textbook {

struct Horizontal {
  double azimuth;  // degrees from north through east
  double altitude;
};

// Meeus (7.1): Julian day of a Gregorian calendar date with a day fraction.
inline double JulianDay(int year, int month, double day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

// Meeus (12.4): mean sidereal time at Greenwich of a Julian day, degrees.
inline double GreenwichSiderealDeg(double jd) {
  const double t = (jd - 2451545.0) / 36525.0;
  const double theta =
      280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t - t * t * t / 38710000.0;
  return std::fmod(std::fmod(theta, 360.0) + 360.0, 360.0);
}

// Meeus (13.5), (13.6) for the local sidereal time in degrees; the azimuth
// from the south is turned to the north.
inline Horizontal ToHorizontal(double lstDeg, double raHours, double deDeg, double latDeg) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double h = (lstDeg - raHours * 15.0) * kRad;
  const double d = deDeg * kRad, phi = latDeg * kRad;
  const double fromSouth = std::atan2(std::sin(h), std::cos(h) * std::sin(phi) - std::tan(d) * std::cos(phi));
  const double altitude = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(h));
  return {std::fmod(fromSouth / kRad + 180.0, 360.0), altitude / kRad};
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

}  // namespace textbook
