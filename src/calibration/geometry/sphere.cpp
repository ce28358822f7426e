#include "calibration/geometry/sphere.h"

#include <algorithm>
#include <cmath>

#include "common/units.h"

void SphericalToVector(float alpha, float delta, float out[3]) {
  const double cosDelta = std::cos(static_cast<double>(delta));
  out[0] = static_cast<float>(std::cos(static_cast<double>(alpha)) * cosDelta);
  out[1] = static_cast<float>(std::sin(static_cast<double>(alpha)) * cosDelta);
  out[2] = static_cast<float>(std::sin(static_cast<double>(delta)));
}

void VectorToSpherical(const float v[3], float* alpha, float* delta) {
  const double x = v[0];
  const double y = v[1];
  // A z just above 1 in magnitude, left by rounding near the poles, would
  // make the square root below NaN.
  const double z = std::clamp(static_cast<double>(v[2]), -1.0, 1.0);

  double a = 0.0;
  double d = 0.0;
  if (z == 1.0) {
    d = Pi / 2.0;
  } else if (z == -1.0) {
    d = -Pi / 2.0;
  } else {
    d = std::atan(z / std::sqrt(1.0 - z * z));
    if (x != 0.0) {
      a = std::atan(y / x);
      if (x < 0.0) {
        a += Pi;
      } else if (y < 0.0) {
        a += TwoPi;
      }
    } else if (y > 0.0) {
      a = Pi / 2.0;
    } else if (y < 0.0) {
      a = 3.0 * Pi / 2.0;
    }
  }
  *alpha = static_cast<float>(a);
  // An angle a hair below 2 pi rounds up to the float 2 pi; keep [0, 2 pi).
  if (static_cast<double>(*alpha) >= TwoPi) *alpha = 0.0F;
  *delta = static_cast<float>(d);
}

double DotProduct(const float a[3], const float b[3]) {
  return static_cast<double>(a[1]) * b[1] + static_cast<double>(a[0]) * b[0] +
         static_cast<double>(a[2]) * b[2];
}

void CrossProduct(const float a[3], const float b[3], float out[3]) {
  const double x = static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1];
  const double y = static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2];
  const double z = static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0];
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

double AngularDistance(double sinA1, double cosA1, double sinD1, double cosD1,
                       double sinA2, double cosA2, double sinD2, double cosD2) {
  const double c = (cosA1 * cosD1 * cosA2 * cosD2 + sinD1 * sinD2) + sinA1 * cosD1 * sinA2 * cosD2;
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return Pi;
  return std::acos(c);
}

double PositionSeparation(double ra1, double de1, double ra2, double de2) {
  const double a1 = ra1 * Pi / 12.0, d1 = de1 * Pi / 180.0;
  const double a2 = ra2 * Pi / 12.0, d2 = de2 * Pi / 180.0;
  return AngularDistance(std::sin(a1), std::cos(a1), std::sin(d1), std::cos(d1), std::sin(a2), std::cos(a2),
                         std::sin(d2), std::cos(d2));
}

std::int32_t JulianDayNumber(int month, int day, int year) {
  // The calendar reform: 15 October 1582 and later are Gregorian dates.
  constexpr int kGregorianStart = 15 + 31 * (10 + 12 * 1582);

  int jy = year;
  if (year < 0) ++jy;
  int jm = 0;
  if (month > 2) {
    jm = month + 1;
  } else {
    --jy;
    jm = month + 13;
  }
  auto jdn = static_cast<std::int32_t>(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day +
                                       1720995.0);
  if (day + 31 * (month + 12 * year) >= kGregorianStart) {
    const auto ja = static_cast<std::int32_t>(0.01 * jy);
    jdn += 2 - ja + static_cast<std::int32_t>(std::floor(0.25 * ja));
  }
  return jdn;
}

double SiderealHoursBetween(const Instant& from, const Instant& to) {
  const double hoursTo = to.Hour + to.Minute / 60.0 + to.Second / 3600.0;
  const double hoursFrom = from.Hour + from.Minute / 60.0 + from.Second / 3600.0;
  // The whole days are differenced as integers first: added to a day
  // number of seven digits the fraction would lose its last nine bits.
  const std::int32_t wholeDays =
      JulianDayNumber(to.Month, to.Day, to.Year) - JulianDayNumber(from.Month, from.Day, from.Year);
  const double days = (hoursTo - hoursFrom) / 24.0 + wholeDays;
  return (days * SiderealExcess + days) * 24.0;
}

double SiderealTimeAt0h(int year, int month, int day, float longitude) {
  // Julian centuries from 1900 January 0.5 to 0h UT of the date.
  const double t = (JulianDayNumber(month, day, year) - 0.5 - 2415020.0) / 36525.0;
  // Greenwich mean sidereal time at 0h UT, hours.
  const double theta = 6.64607 + 2400.051262 * t + 0.00002581 * t * t;
  const double g = 24.0 * (theta / 24.0 - std::floor(theta / 24.0));
  const double s = g + static_cast<double>(longitude) * static_cast<double>(1.0F / 15.0F);
  return 24.0 * (s / 24.0 - std::floor(s / 24.0));
}

void EquatorialToEcliptic(float alpha, float delta, float* lambda, float* beta) {
  constexpr double kCosEps = 0.91748;
  constexpr double kSinEps = 0.39777;
  const double a = alpha;
  const double d = delta;
  double l = std::atan2(std::sin(a) * kCosEps + std::tan(d) * kSinEps, std::cos(a));
  while (l < 0.0) l += TwoPi;
  *lambda = static_cast<float>(l);
  *beta = static_cast<float>(std::asin(std::sin(d) * kCosEps - std::cos(d) * kSinEps * std::sin(a)));
}

float PackedToDecimal(float packed) {
  double p = packed;
  double sign = 1.0;
  if (p < 0.0) {
    sign = -1.0;
    p = -p;
  }
  // The 0.05 keeps an exact input such as 120000 from falling just below a
  // whole number of hours or minutes; it is taken off again at the end.
  p += 0.05;
  const float q = static_cast<float>(p);
  const double hours = std::floor(p * static_cast<double>(0.0001F));
  const float rest = static_cast<float>(q - 10000.0 * hours);
  const double minutes = std::floor(static_cast<double>(rest) * static_cast<double>(0.01F));
  const double seconds = rest - 100.0 * minutes;
  return static_cast<float>(sign * (hours + (60.0 * minutes + seconds - 0.05) / 3600.0));
}

float DecimalToPacked(float decimal) {
  double d = decimal;
  double sign = 1.0;
  if (d < 0.0) {
    sign = -1.0;
    d = -d;
  }
  const double hours = std::floor(d);
  const double m = (d - hours) * 60.0;
  const double minutes = std::floor(m);
  const double seconds = (m - minutes) * 60.0;
  return static_cast<float>(sign * (10000.0 * hours + 100.0 * minutes + seconds));
}
