#include "ephemeris/astro_basics.h"

#include <cmath>
#include <cstdint>

#include "common/units.h"

namespace {

constexpr double InverseTwoPi = 0.15915494309189535;
constexpr double RadiansPerArcsecond = RadiansPerDegree / 3600.0;

// Ratio of the Earth's polar to equatorial radius, 1 - 1/298.257.
constexpr double PolarAxisRatio = 0.99664718682210296;
// Inverse of the Earth's equatorial radius, 1 / 6378140 m.
constexpr double InverseEquatorialRadius = 1.5678552054360678e-07;

// Laskar's mean obliquity, arcseconds, coefficients of U^0 to U^10 with
// U = T / 100 (Meeus, Astronomical Algorithms, (22.3)).
constexpr double ObliquityCoefficients[11] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                              -39.05,    7.12,     27.87, 5.79,    2.45};

}  // namespace

double Interpolate3(double y1, double y2, double y3, double n) {
  const double a = y2 - y1;
  const double b = y3 - y2;
  const double c = b - a;
  return y2 + n / 2.0 * (a + b + n * c);
}

double EvalPoly3(const double c[4], double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; }

double EvalPoly4(const double c[5], double x) {
  return (((c[4] * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0];
}

double ReduceAngle(double x) {
  double r = x - TwoPi * std::floor(x * InverseTwoPi);
  if (r < 0.0) r += TwoPi;
  // A tiny negative x gives 2 pi - |x|, which rounds to 2 pi itself; the
  // same direction is 0.
  if (r >= TwoPi) r -= TwoPi;
  // Beyond 2^52 turns (x about 2.8e16) the whole turns subtracted are
  // rounded by more than a turn, and r can land anywhere (-121.7 for 1e18);
  // fmod reduces exactly.  Ordinary arguments keep the result above.
  if (!(r >= 0.0 && r < TwoPi) && std::isfinite(x)) {
    r = std::fmod(x, TwoPi);
    if (r < 0.0) r += TwoPi;
    if (r >= TwoPi) r -= TwoPi;
  }
  return r;
}

double ReduceAngleSigned(double x) {
  double r = ReduceAngle(x);
  if (r > Pi) r -= TwoPi;
  return r;
}

void MultipleAngles(double x, int n, double* sines, double* cosines) {
  const double s = std::sin(x);
  const double c = std::cos(x);
  sines[1] = s;
  cosines[1] = c;
  for (int k = 2; k <= n; ++k) {
    sines[k] = sines[k - 1] * c + cosines[k - 1] * s;
    cosines[k] = cosines[k - 1] * c - sines[k - 1] * s;
  }
}

double JulianDay(int year, int month, double day) {
  // In 64 bits, so that no year or month of an int overflows.
  std::int64_t y = year;
  std::int64_t m = month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const std::int64_t a = y / 100;
  const std::int64_t b = 2 - a + a / 4;
  return std::floor(365.25 * static_cast<double>(y + 4716)) +
         std::floor(30.6001 * static_cast<double>(m + 1)) + day + static_cast<double>(b) - 1524.5;
}

double JulianCenturies(double jd) { return (jd - 2451545.0) * (1.0 / 36525.0); }

double MeanSiderealTime(double T) {
  // 13185000.77005374 degrees per century is 360.98564736629 degrees per
  // day times 36525.
  const double degrees = 280.46061837 + T * (13185000.77005374 + T * (0.000387933 - T / 38710000.0));
  return ReduceAngle(degrees * RadiansPerDegree);
}

void EclipticToEquatorial(double lambda, double beta, double eps, double* alpha, double* delta) {
  const double sinLambda = std::sin(lambda);
  const double cosBeta = std::cos(beta);
  const double sinBeta = std::sin(beta);
  const double sinEps = std::sin(eps);
  const double cosEps = std::cos(eps);
  double a = std::atan2(cosBeta * sinLambda * cosEps - sinBeta * sinEps, cosBeta * std::cos(lambda));
  if (a < 0.0) a += TwoPi;
  *alpha = a;
  *delta = std::asin(cosBeta * sinEps * sinLambda + sinBeta * cosEps);
}

void EquatorialToHorizontal(double alpha, double delta, double theta, double phi, double* azimuth,
                            double* altitude) {
  const double h = theta - alpha;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  double a = std::atan2(std::sin(h), std::cos(h) * sinPhi - std::tan(delta) * cosPhi);
  if (a < 0.0) a += TwoPi;
  *azimuth = a;
  *altitude = std::asin(sinPhi * std::sin(delta) + cosPhi * std::cos(delta) * std::cos(h));
}

void ParallaxConstants(double phi, double height, double* rhoCosPhi, double* rhoSinPhi) {
  const double u = std::atan(PolarAxisRatio * std::tan(phi));
  const double h = height * InverseEquatorialRadius;
  *rhoSinPhi = PolarAxisRatio * std::sin(u) + h * std::sin(phi);
  *rhoCosPhi = std::cos(u) + h * std::cos(phi);
}

double MeanObliquity(double T) {
  const double u = T * 0.01;
  double arcseconds = ObliquityCoefficients[10];
  for (int k = 9; k >= 0; --k) arcseconds = arcseconds * u + ObliquityCoefficients[k];
  return arcseconds * RadiansPerArcsecond;
}
