// Numerical and astronomical primitives of the ephemerides (the formulae of
// J. Meeus, Astronomical Algorithms).
//
// Angles are radians unless a unit is named; T is Julian centuries from
// J2000.0, T = (JD - 2451545.0) / 36525.  Every function is pure and checks
// nothing.
#pragma once

// A body's geocentric or heliocentric ecliptic position.
struct EclipticPosition {
  double Longitude;  // ecliptic longitude, radians
  double Latitude;   // ecliptic latitude, radians
  double Distance;   // astronomical units (Sun, planets) or kilometres (Moon)
};

// y1, y2, y3: values at three equidistant arguments; n: interpolating factor
// in tabular intervals from the middle argument.  Returns the interpolated
// value (n = -1, 0, 1 give y1, y2, y3).
double Interpolate3(double y1, double y2, double y3, double n);

// c: coefficients c0 to c3, constant first; returns c0 + c1 x + c2 x^2 + c3 x^3.
double EvalPoly3(const double c[4], double x);

// c: coefficients c0 to c4, constant first; returns the quartic in x.
double EvalPoly4(const double c[5], double x);

// x: radians; returns x reduced to [0, 2 pi).
double ReduceAngle(double x);

// x: radians; returns x reduced to (-pi, pi].
double ReduceAngleSigned(double x);

// x: radians; n: highest multiple; sines, cosines: out, at least n + 1
// elements, of which 1 to n receive sin kx and cos kx (index 0 untouched).
void MultipleAngles(double x, int n, double* sines, double* cosines);

// year; month 1-12; day: day of the month with its fraction (1.5 is noon of
// the 1st, and days outside the month are allowed).  Returns the Julian Day,
// Gregorian calendar for every date.  Any int year and month is computed
// without overflow (a month outside 1 to 12 gives no meaningful day).
double JulianDay(int year, int month, double day);

// jd: Julian Day; returns Julian centuries from J2000.0.
double JulianCenturies(double jd);

// T: Julian centuries of the instant; returns the mean sidereal time at
// Greenwich at that instant, radians [0, 2 pi).
double MeanSiderealTime(double T);

// lambda, beta: ecliptic longitude and latitude; eps: obliquity; alpha: out,
// right ascension [0, 2 pi); delta: out, declination [-pi/2, pi/2].
void EclipticToEquatorial(double lambda, double beta, double eps, double* alpha, double* delta);

// alpha, delta: right ascension and declination; theta: local sidereal time;
// phi: geographic latitude; azimuth: out, [0, 2 pi) from the SOUTH through
// the west; altitude: out, [-pi/2, pi/2].
void EquatorialToHorizontal(double alpha, double delta, double theta, double phi, double* azimuth,
                            double* altitude);

// phi: geographic latitude; height: metres above sea level; rhoCosPhi,
// rhoSinPhi: out, rho cos phi' and rho sin phi' in equatorial Earth radii.
void ParallaxConstants(double phi, double height, double* rhoCosPhi, double* rhoSinPhi);

// T: Julian centuries; returns the mean obliquity of the ecliptic (Laskar's
// polynomial, valid for 10,000 years around J2000.0), radians.
double MeanObliquity(double T);
