#include "ephemeris/nutation.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/units.h"

namespace {

constexpr double kArcsecond = RadiansPerDegree / 3600.0;

TEST(Nutation, TextbookExample) {
  // Meeus example 22.a: 1987 April 10, 0h TD: delta psi -3.788",
  // delta epsilon +9.443".
  double deltaPsi = 0.0, deltaEpsilon = 0.0;
  Nutation(-0.127296372348, &deltaPsi, &deltaEpsilon);
  EXPECT_NEAR(deltaPsi / kArcsecond, -3.788, 5e-4);
  EXPECT_NEAR(deltaEpsilon / kArcsecond, 9.443, 5e-4);
  // The full 106-term series (liberfa 2.0.0, eraNut80(2446895.5, 0)):
  // -3.78782", 9.44247".
  EXPECT_NEAR(deltaPsi / kArcsecond, -3.78782, 0.005);
  EXPECT_NEAR(deltaEpsilon / kArcsecond, 9.44247, 0.005);
}

// liberfa 2.0.0's eraNut80 sums all 106 terms of the IAU 1980 series; the
// 43 left out here are each below 0.0003", and together stay below 0.005".
TEST(Nutation, AgreesWithTheFullSeriesFrom1900To2100) {
  const double first = 2415020.5;  // 1900 January 0.5
  const double last = 2488069.5;   // 2100 January 1
  double worstPsi = 0.0, worstEpsilon = 0.0;
  for (double jd = first; jd <= last; jd += 17.3) {
    double deltaPsi = 0.0, deltaEpsilon = 0.0;
    Nutation((jd - 2451545.0) / 36525.0, &deltaPsi, &deltaEpsilon);
    double psi = 0.0, epsilon = 0.0;
    eraNut80(jd, 0.0, &psi, &epsilon);
    worstPsi = std::max(worstPsi, std::abs(deltaPsi - psi) / kArcsecond);
    worstEpsilon = std::max(worstEpsilon, std::abs(deltaEpsilon - epsilon) / kArcsecond);
  }
  RecordProperty("worst_psi_arcsec", std::to_string(worstPsi));
  RecordProperty("worst_epsilon_arcsec", std::to_string(worstEpsilon));
  EXPECT_LT(worstPsi, 0.005);
  EXPECT_LT(worstEpsilon, 0.005);
}

}  // namespace
