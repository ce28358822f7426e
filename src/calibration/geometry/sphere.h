// Vector, angle and time helpers shared by the calibration and the ephemerides.
//
// A unit vector of the spherical coordinates (a, d) is
// (cos a cos d, sin a cos d, sin d): x towards a = 0 on the equator, z to the pole.
// Every function is pure.
#pragma once

#include <cstdint>

#include "common/values.h"

// alpha, delta: radians; out: unit vector (float32).
void SphericalToVector(float alpha, float delta, float out[3]);

// v: unit vector; alpha: out, radians [0, 2 pi); delta: out, radians [-pi/2, pi/2].
// A z that rounding put outside [-1, 1] is clamped first.
void VectorToSpherical(const float v[3], float* alpha, float* delta);

// a, b: 3-vectors; returns a.y b.y + a.x b.x + a.z b.z in float64, summed in this order.
double DotProduct(const float a[3], const float b[3]);

// a, b: 3-vectors; out: a x b.
void CrossProduct(const float a[3], const float b[3], float out[3]);

// Sines and cosines of right ascension and declination of two directions;
// returns the angle between them, radians [0, pi].
double AngularDistance(double sinA1, double cosA1, double sinD1, double cosD1,
                       double sinA2, double cosA2, double sinD2, double cosD2);

// ra1, ra2: right ascension, hours; de1, de2: declination, degrees.  Returns
// the angle between the two positions, radians [0, pi] (AngularDistance of
// their float64 sines and cosines).
double PositionSeparation(double ra1, double de1, double ra2, double de2);

// month 1-12, day 1-31, year (negative years count 1 BC as -1): number of the
// Julian day that begins at noon UT of the date; Gregorian from 1582-10-15.
// No check of the date.  Note the argument order month, day, year.
std::int32_t JulianDayNumber(int month, int day, int year);

// from, to: UT instants.  Returns the sidereal hours from `from` to `to`
// (negative when `to` is earlier): the UT hours between them times
// 1 + SiderealExcess.  The whole days are differenced as Julian day numbers.
double SiderealHoursBetween(const Instant& from, const Instant& to);

// year, month, day: UT date; longitude: degrees east positive.
// Returns the local mean sidereal time at 0h UT, hours [0, 24).
double SiderealTimeAt0h(int year, int month, int day, float longitude);

// alpha, delta: equatorial, radians; lambda: out, ecliptic longitude radians
// [0, 2 pi); beta: out, ecliptic latitude radians.  Fixed obliquity of J2000.
void EquatorialToEcliptic(float alpha, float delta, float* lambda, float* beta);

// packed: +-HHMMSS.s (or DDMMSS.s); returns the decimal value +-H.hhh.
float PackedToDecimal(float packed);

// decimal: +-H.hhh; returns the packed value +-HHMMSS.s (no rounding guard).
float DecimalToPacked(float decimal);
