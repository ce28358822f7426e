#include "ephemeris/nutation.h"

#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/series_tables.h"

namespace {

// Arcseconds in a full turn.
constexpr double Turn = 1296000.0;

// The IAU 1980 fundamental arguments in degrees, coefficients of T^0 to T^3
// (the published arcsecond values divided by 3600), in the order of the
// term multipliers: M', M, F, D, Omega.
constexpr double FundamentalArguments[5][4] = {
    // M', mean anomaly of the Moon
    {485866.733 / 3600.0, (1325.0 * Turn + 715922.633) / 3600.0, 31.310 / 3600.0, 0.064 / 3600.0},
    // M, mean anomaly of the Sun
    {1287099.804 / 3600.0, (99.0 * Turn + 1292581.224) / 3600.0, -0.577 / 3600.0, -0.012 / 3600.0},
    // F, the Moon's argument of latitude
    {335778.877 / 3600.0, (1342.0 * Turn + 295263.137) / 3600.0, -13.257 / 3600.0, 0.011 / 3600.0},
    // D, mean elongation of the Moon from the Sun
    {1072261.307 / 3600.0, (1236.0 * Turn + 1105601.328) / 3600.0, -6.891 / 3600.0, 0.019 / 3600.0},
    // Omega, longitude of the Moon's mean ascending node
    {450160.280 / 3600.0, (-5.0 * Turn - 482890.539) / 3600.0, 7.455 / 3600.0, 0.008 / 3600.0},
};

// Coefficient in arcseconds of a term's value (1e-4") and rate (1e-5" per
// century).  A rate or a value of 0 adds exactly nothing, so neither is
// tested.
double Coefficient(std::int32_t value, std::int32_t rate, double T) {
  return value * 0.0001 + T * 0.00001 * rate;
}

}  // namespace

void Nutation(double T, double* deltaPsi, double* deltaEpsilon) {
  MultipleAngleTable tables[5];
  for (int a = 0; a < 5; ++a) {
    const double argument = EvalPoly3(FundamentalArguments[a], T) * RadiansPerDegree;
    FillMultipleAngles(argument, NutationMaxMultiple[a], &tables[a]);
  }

  const NutationTerm& principal = NutationPrincipalTerm;
  double psi =
      Coefficient(principal.PsiSine, principal.PsiSineRate, T) * tables[4].Sines[MaxTermMultiple + 1];
  double eps =
      Coefficient(principal.EpsCosine, principal.EpsCosineRate, T) * tables[4].Cosines[MaxTermMultiple + 1];

  for (const NutationTerm& term : NutationTerms) {
    double s = 0.0;
    double c = 0.0;
    TermSineCosine(term.Multiples, tables, 5, &s, &c);
    psi += Coefficient(term.PsiSine, term.PsiSineRate, T) * s;
    eps += Coefficient(term.EpsCosine, term.EpsCosineRate, T) * c;
  }

  constexpr double RadiansPerArcsecond = RadiansPerDegree / 3600.0;
  *deltaPsi = psi * RadiansPerArcsecond;
  *deltaEpsilon = eps * RadiansPerArcsecond;
}
