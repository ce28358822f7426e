/*
 * Computes geocentric positions of the Sun and Moon and values derived from them. MoonPosition
 * gets the Moon's fundamental arguments from MoonArguments and expands each into a table of
 * multiple-angle sines and cosines. It then sums the term lists MoonLongitudeTerms and
 * MoonLatitudeTerms into longitude and latitude in radians and distance in km. SunGeometric
 * reverses a heliocentric position from PlanetHeliocentric to give the Sun seen from that body.
 * MoonPhase turns a Moon and a Sun position into a signed illuminated fraction.
 */
#include "ephemeris/sun_moon.h"

#include <cmath>
#include <initializer_list>

#include "common/units.h"
#include "ephemeris/planet_series.h"
#include "ephemeris/series_tables.h"

namespace {

// The Moon's fundamental arguments, degrees, coefficients of T^0 to T^4.
constexpr double MeanLongitude[5] = {218.3164591, 481267.88134236, -0.0013268, 1.855835e-06, -1.53388e-08};
constexpr double MeanElongation[5] = {297.8502042, 445267.1115168, -0.00163, 1.831945e-06, -8.84447e-09};
constexpr double SunMeanAnomaly[5] = {357.5291092, 35999.0502909, -0.0001536, 4.083299e-08, 0.0};
constexpr double MoonMeanAnomaly[5] = {134.9634114, 477198.8676313, 0.008997, 1.434741e-05, -6.79717e-08};
constexpr double ArgumentOfLatitude[5] = {93.2720993, 483202.0175273, -0.0034029, -2.836075e-07, 1.15833e-09};
constexpr double AscendingNode[5] = {125.044555, -1934.1361849, 0.0020762, 2.139449e-06, -1.64973e-08};

constexpr double MoonMeanDistance = 385000.56;                // km
constexpr double AstronomicalUnit = 149597870.0;              // km
constexpr double SemidiameterConstant = 358473400.0;          // arcseconds times km
constexpr double MoonHorizonAltitude = 0.009890780871051866;  // 0.5667 degrees

// Evaluates the degree polynomial in T, converts it to radians and reduces it to one turn.
double Argument(const double coefficients[5], double T) {
  return ReduceAngle(EvalPoly4(coefficients, T) * RadiansPerDegree);
}

}  // namespace

void SunGeometric(double T, int body, EclipticPosition* out) {
  EclipticPosition earth;
  PlanetHeliocentric(body, T, &earth);
  // The reversed direction keeps the distance: the longitude turns by half a turn and the latitude
  // changes sign.
  out->Longitude = ReduceAngle(earth.Longitude + Pi);
  out->Latitude = -earth.Latitude;
  out->Distance = earth.Distance;
}

// All five angles come out reduced, in radians; E is 1 - 0.002516 T - 0.0000074 T^2 and scales
// terms in the Sun's mean anomaly.
void MoonArguments(double T, double* omega, double* D, double* M, double* Mprime, double* F, double* E) {
  *omega = Argument(AscendingNode, T);
  *D = Argument(MeanElongation, T);
  *M = Argument(SunMeanAnomaly, T);
  *Mprime = Argument(MoonMeanAnomaly, T);
  *F = Argument(ArgumentOfLatitude, T);
  *E = 1.0 - T * (0.002516 + 0.0000074 * T);
}

void MoonPosition(double T, EclipticPosition* out) {
  const double meanLongitude = Argument(MeanLongitude, T);
  double omega = 0.0;
  double arguments[4];  // D, M, M', F
  double e = 0.0;
  // This order must match the tables and the four Multiples columns of the terms: D, M, M', F.
  MoonArguments(T, &omega, &arguments[0], &arguments[1], &arguments[2], &arguments[3], &e);
  const double a1 = (119.75 + 131.849 * T) * RadiansPerDegree;
  const double a2 = (53.09 + 479264.29 * T) * RadiansPerDegree;
  const double a3 = (313.45 + 481266.484 * T) * RadiansPerDegree;

  MultipleAngleTable tables[4];
  // Each table is indexed from MaxTermMultiple as multiple 0, so index MaxTermMultiple + 1 holds
  // the argument itself.
  for (int a = 0; a < 4; ++a) FillMultipleAngles(arguments[a], MoonMaxMultiple[a], &tables[a]);
  // Terms with the Sun's mean anomaly shrink with the eccentricity of the
  // Earth's orbit: the M factor of multiple k carries E^k.
  double eccentricity = 1.0;
  for (int k = 1; k <= MoonMaxMultiple[1]; ++k) {
    eccentricity *= e;
    // Both signs of multiple k get E^k. For example, with e = 0.9975, multiples +2 and -2 are both
    // scaled by about 0.99501.
    for (const int index : {MaxTermMultiple + k, MaxTermMultiple - k}) {
      tables[1].Sines[index] *= eccentricity;
      tables[1].Cosines[index] *= eccentricity;
    }
  }

  double sumL = 0.0;
  double sumR = 0.0;
  for (const MoonLongitudeTerm& term : MoonLongitudeTerms) {
    double s = 0.0;
    double c = 0.0;
    // Longitude terms use the sine and distance terms the cosine of the same combined argument.
    TermSineCosine(term.Multiples, tables, 4, &s, &c);
    sumL += term.Longitude * s;
    sumR += term.Distance * c;
  }
  double sumB = 0.0;
  for (const MoonLatitudeTerm& term : MoonLatitudeTerms) {
    double s = 0.0;
    double c = 0.0;
    TermSineCosine(term.Multiples, tables, 4, &s, &c);
    sumB += term.Latitude * s;
  }

  // Additive terms: Venus (A1), Jupiter (A2) and the flattening of the Earth.
  const double sinL = std::sin(meanLongitude);
  const double cosL = std::cos(meanLongitude);
  const double sinF = tables[3].Sines[MaxTermMultiple + 1];
  const double cosF = tables[3].Cosines[MaxTermMultiple + 1];
  const double sinMprime = tables[2].Sines[MaxTermMultiple + 1];
  const double cosMprime = tables[2].Cosines[MaxTermMultiple + 1];
  const double sinA1 = std::sin(a1);
  // The 1962 term is 1962 sin(L - F), built from values already in the tables.
  sumL += 3958.0 * sinA1 + 1962.0 * (sinL * cosF - cosL * sinF) + 318.0 * std::sin(a2);
  // The last two terms are sin(L - M') and sin(L + M').
  sumB += -2235.0 * sinL + 382.0 * std::sin(a3) + 350.0 * sinA1 * cosF +
          127.0 * (sinL * cosMprime - cosL * sinMprime) - 115.0 * (sinL * cosMprime + cosL * sinMprime);

  constexpr double RadiansPerMicrodegree = 0.000001 * RadiansPerDegree;
  out->Longitude = ReduceAngle(meanLongitude + sumL * RadiansPerMicrodegree);
  out->Latitude = sumB * RadiansPerMicrodegree;
  // The longitude and latitude sums are in millionths of a degree; the distance sum is in
  // thousandths of a km.
  out->Distance = MoonMeanDistance + sumR * 0.001;
}

// Gives arcseconds; at the mean distance of 385000.56 km it is about 931.1.
double MoonSemidiameter(double distance) { return SemidiameterConstant / distance; }

// MoonHorizonAltitude is in radians, so parallax is expected in radians too.
double MoonStandardAltitude(double parallax) { return 0.7275 * parallax - MoonHorizonAltitude; }

double MoonPhase(EclipticPosition moon, EclipticPosition sun, double deltaLongitude) {
  const double lambda = moon.Longitude + deltaLongitude;
  // The elongation uses the Moon's latitude and the longitude difference; the Sun's latitude does
  // not enter.
  const double elongation = std::acos(std::cos(moon.Latitude) * std::cos(lambda - sun.Longitude));
  double phaseAngle = std::atan(sun.Distance * std::sin(elongation) /
                                (moon.Distance / AstronomicalUnit - sun.Distance * std::cos(elongation)));
  // The arctangent lies within a quarter turn of zero, and adding Pi to a negative one puts the
  // phase angle in 0 to Pi. At an elongation of Pi the numerator is 0, so the phase angle is 0 and
  // the fraction is 1.
  if (phaseAngle < 0.0) phaseAngle += Pi;
  const double fraction = (1.0 + std::cos(phaseAngle)) / 2.0;
  // East of the Sun by less than half a turn: waxing.
  return ReduceAngle(lambda - sun.Longitude) < Pi ? fraction : -fraction;
}
