// Periodic terms of the nutation and of the Moon, as compiled-in tables.
//
// series_tables.cpp is written by scripts/make-series-tables from the CSV
// files in data/; change the data or the script, not the .cpp.
#pragma once

#include <cstdint>

#include "ephemeris/astro_basics.h"

// One term of the IAU 1980 nutation: the argument is the sum of Multiples[k]
// times the fundamental arguments M', M, F, D, Omega (in this order).
struct NutationTerm {
  std::int32_t Multiples[5];   // of M', M, F, D, Omega
  std::int32_t PsiSine;        // coefficient of sin(argument) in delta psi, 1e-4 arcsecond
  std::int32_t PsiSineRate;    // its rate, 1e-5 arcsecond per Julian century
  std::int32_t EpsCosine;      // coefficient of cos(argument) in delta epsilon, 1e-4 arcsecond
  std::int32_t EpsCosineRate;  // its rate, 1e-5 arcsecond per Julian century
};

inline constexpr int NutationTermCount = 62;
// No multiplier of the nutation or the Moon exceeds this in magnitude.
inline constexpr int MaxTermMultiple = 4;
// Sines and cosines of the multiples -MaxTermMultiple to MaxTermMultiple of
// one fundamental argument, multiple k at index k + MaxTermMultiple: the
// positive ones as MultipleAngles gives them, the negative ones with the
// sine negated, and multiple 0 as sine 0, cosine 1.
struct MultipleAngleTable {
  double Sines[2 * MaxTermMultiple + 1];
  double Cosines[2 * MaxTermMultiple + 1];
};

// x: radians; n: the largest multiple needed (1 to MaxTermMultiple); table:
// out, multiples -n to n filled from one sine and one cosine of x.
inline void FillMultipleAngles(double x, int n, MultipleAngleTable* table) {
  double* sines = table->Sines + MaxTermMultiple;
  double* cosines = table->Cosines + MaxTermMultiple;
  MultipleAngles(x, n, sines, cosines);
  sines[0] = 0.0;
  cosines[0] = 1.0;
  for (int k = 1; k <= n; ++k) {
    sines[-k] = -sines[k];
    cosines[-k] = cosines[k];
  }
}

// multiples: `count` (at least 1) multipliers of a term; tables: the
// multiple angles of the same `count` arguments; s, c: out, the sine and
// cosine of the term's argument, sum of multiplier times argument, by the
// addition theorems factor by factor.  A zero multiplier's factor (sine 0,
// cosine 1) leaves s and c exactly as they are, so no test skips it: a
// series visits zeros and signs in no order that a branch predictor could
// follow.
inline void TermSineCosine(const std::int32_t* multiples, const MultipleAngleTable* tables, int count,
                           double* s, double* c) {
  double sine = tables[0].Sines[multiples[0] + MaxTermMultiple];
  double cosine = tables[0].Cosines[multiples[0] + MaxTermMultiple];
  for (int a = 1; a < count; ++a) {
    const std::int32_t k = multiples[a] + MaxTermMultiple;
    const double s2 = tables[a].Sines[k];
    const double c2 = tables[a].Cosines[k];
    const double previous = sine;
    sine = sine * c2 + cosine * s2;
    cosine = cosine * c2 - previous * s2;
  }
  *s = sine;
  *c = cosine;
}

// The largest multiplier of each argument in NutationTerms (M', M, F, D, Omega).
extern const std::int32_t NutationMaxMultiple[5];
// The principal term (Omega alone), held apart from the others.
extern const NutationTerm NutationPrincipalTerm;
// The remaining 62 terms of the 63 largest.
extern const NutationTerm NutationTerms[NutationTermCount];

// One term of the Moon's longitude and distance: the argument is the sum of
// Multiples[k] times D, M, M', F (in this order).
struct MoonLongitudeTerm {
  std::int32_t Multiples[4];  // of D, M, M', F
  std::int32_t Longitude;     // coefficient of sin(argument), 1e-6 degree
  std::int32_t Distance;      // coefficient of cos(argument), 1e-3 km
};

// One term of the Moon's latitude.
struct MoonLatitudeTerm {
  std::int32_t Multiples[4];  // of D, M, M', F
  std::int32_t Latitude;      // coefficient of sin(argument), 1e-6 degree
};

inline constexpr int MoonTermCount = 60;
// The largest multiplier of D, M, M', F in both Moon tables.
extern const std::int32_t MoonMaxMultiple[4];
extern const MoonLongitudeTerm MoonLongitudeTerms[MoonTermCount];
extern const MoonLatitudeTerm MoonLatitudeTerms[MoonTermCount];
