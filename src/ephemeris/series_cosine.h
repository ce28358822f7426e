// A cosine for the long trigonometric series of the ephemerides: the same
// value as std::cos within a few units in the last place, several times
// faster, and without branches on the argument's quadrant (a series visits
// the quadrants at random, which a branch predictor cannot follow).
#pragma once

#include <cmath>
#include <cstdint>

// x: radians, any value; returns cos x.  Within 4e-16 of the exact cosine
// for |x| <= 1e6 (Cody-Waite reduction by pi/2 in three parts of 33 bits,
// exact for quotients below 2^20, then Taylor polynomials on [-pi/4, pi/4]
// whose first omitted terms are below 1e-19); std::cos beyond.
inline double SeriesCosine(double x) {
  if (!(std::fabs(x) <= 1e6)) return std::cos(x);
  constexpr double TwoOverPi = 0.63661977236758134308;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer.
  constexpr double Rounder = 6755399441055744.0;
  // pi/2 = HalfPi1 + HalfPi2 + HalfPi3 (33, 33 and 53 bits).
  constexpr double HalfPi1 = 1.57079632673412561417e+00;
  constexpr double HalfPi2 = 6.07710050630396597660e-11;
  constexpr double HalfPi3 = 2.02226624879595063154e-21;
  const double q = (x * TwoOverPi + Rounder) - Rounder;
  const double r = ((x - q * HalfPi1) - q * HalfPi2) - q * HalfPi3;
  const double r2 = r * r;
  // sin r to r^17 / 17!, cos r to r^16 / 16!.
  const double sine =
      r * (1.0 +
           r2 * (-1.0 / 6.0 +
                 r2 * (1.0 / 120.0 +
                       r2 * (-1.0 / 5040.0 +
                             r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 +
                                                          r2 * (1.0 / 6227020800.0 +
                                                                r2 * (-1.0 / 1307674368000.0 +
                                                                      r2 * (1.0 / 355687428096000.0)))))))));
  const double cosine =
      1.0 +
      r2 * (-0.5 + r2 * (1.0 / 24.0 +
                         r2 * (-1.0 / 720.0 +
                               r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 +
                                                           r2 * (1.0 / 479001600.0 +
                                                                 r2 * (-1.0 / 87178291200.0 +
                                                                       r2 * (1.0 / 20922789888000.0))))))));
  // cos(q pi/2 + r) by the quadrant q mod 4: cos r, -sin r, -cos r, sin r.
  const auto quadrant = static_cast<std::int64_t>(q);
  const double values[2] = {cosine, sine};
  const double sign = static_cast<double>(1 - ((quadrant + 1) & 2));
  return sign * values[quadrant & 1];
}
