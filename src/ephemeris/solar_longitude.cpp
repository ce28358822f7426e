#include "ephemeris/solar_longitude.h"

#include <cmath>

#include "common/units.h"
#include "ephemeris/astro_basics.h"

namespace {

// One periodic term: Amplitude cos(Phase + Frequency tau), tau in Julian
// millennia from J2000.0.
struct LongitudeTerm {
  double Amplitude;  // 1e-7 radian
  double Phase;      // radians
  double Frequency;  // radians per Julian millennium
};

// Terms multiplied by tau^0.
constexpr LongitudeTerm Group0[] = {
    {334166, 4.669257, 6283.07585},
    {3489, 4.6261, 12566.1317},
    {350, 2.744, 5753.385},
    {342, 2.829, 3.523},
    {314, 3.628, 77713.771},
    {268, 4.418, 7860.419},
    {234, 6.135, 3930.21},
    {132, 0.742, 11506.77},
    {127, 2.037, 529.691},
    {120, 1.11, 1577.344},
    {99, 5.233, 5884.927},
    {90, 2.045, 26.298},
    {86, 3.508, 398.149},
    {78, 1.179, 5223.694},
    {75, 2.533, 5507.553},
    {51, 4.58, 18849.23},
    {49, 4.21, 775.52},
    {36, 2.92, 0.07},
    {32, 5.85, 11790.63},
    {28, 1.9, 796.3},
    {27, 0.31, 10977.08},
    {24, 0.34, 5486.78},
    {21, 4.81, 2544.31},
    {21, 1.87, 5573.14},
    {20, 2.46, 6069.78},
    {16, 0.83, 213.3},
    {13, 3.41, 2942.46},
    {13, 1.08, 20.78},
};
// Terms multiplied by tau, tau^2 and tau^3.
constexpr LongitudeTerm Group1[] = {{20606, 2.67823, 6283.07585}, {430, 2.635, 12566.152}, {43, 1.59, 3.52}};
constexpr LongitudeTerm Group2[] = {{872, 1.073, 6283.07585}, {29, 0.44, 12566.15}};
constexpr LongitudeTerm Group3[] = {{29, 5.84, 6283.07585}};

template <std::size_t N>
double Sum(const LongitudeTerm (&terms)[N], double tau) {
  double sum = 0.0;
  for (const LongitudeTerm& t : terms) sum += t.Amplitude * std::cos(t.Phase + t.Frequency * tau);
  return sum;
}

}  // namespace

double SolarLongitude(int year, int month, int day, int hour, int minute, int second) {
  const double jd = JulianDay(year, month, day) + hour / 24.0 + minute / 1440.0 + (second + 66) / 86400.0;
  const double tau = (jd - 2451545.0) / 365250.0;
  const double meanLongitude = 4.8950627 + 6283.07585 * tau - 0.0000099 * tau * tau;
  const double periodic =
      Sum(Group0, tau) + tau * (Sum(Group1, tau) + tau * (Sum(Group2, tau) + tau * Sum(Group3, tau)));
  double lambda = (meanLongitude + 0.0000001 * periodic) * DegreesPerRadian;
  lambda -= 360.0 * std::floor(lambda / 360.0);
  // A longitude a hair below 0 comes out as 360 after rounding: it is 0.
  if (lambda >= 360.0) lambda -= 360.0;
  return lambda;
}
