#include "ephemeris/radiant_probability.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// Meteors and matching angular velocities: tests/data/radiant_reference.py
// (python3-erfa 2.0.0.1 for the sky geometry; each meteor lies on a great
// circle through the apparent radiant, 25 to 35 degrees from it, and its
// angular velocity is the one the height model expects there, found by
// bisection).  Site 50N, local sidereal time 0 h.

namespace {

struct Meteor {
  float raFirst, deFirst, raLast, deLast;  // hours, degrees
  float angularVelocity;                   // degrees per second
};

struct Grid {
  std::vector<double> weights;
  double bestRa = -1.0, bestDe = -1.0, bestVelocity = -1.0;
};

Grid Rate(const Meteor& m, const std::vector<float>& ra, const std::vector<float>& de,
          const std::vector<float>& velocities, int normalize = 0) {
  Grid g;
  g.weights.assign(ra.size() * velocities.size(), -1.0);
  ComputeRadiantProbability(m.raFirst, m.deFirst, m.raLast, m.deLast, 0.0F, m.angularVelocity, 50.0F, 0.0F,
                            static_cast<int>(ra.size()), static_cast<int>(velocities.size()), ra.data(),
                            de.data(), velocities.data(), normalize, g.weights.data(), &g.bestRa, &g.bestDe,
                            &g.bestVelocity);
  return g;
}

// Radiant (0, -44) on the meridian at true altitude 90 - 50 - 44 = -4; at
// 20 km/s zenith attraction lifts it by 9.6699 degrees (k = sqrt(275)/20,
// w = 47 deg, N = 47 - asin(k sin 47)) to 5.6699.  The meteor climbs from
// that apparent radiant, 60 degrees from the vertical, and its angular
// velocity 3.903648 is the expected one.
constexpr Meteor kFromMinus44{22.4751671F, -19.671203F, 21.9565415F, -13.011045F, 3.903648F};

TEST(RadiantProbabilityTest, RadiantOnThePathAtTheMatchingVelocityWeighsOne) {
  const Grid g = Rate(kFromMinus44, {0.0F, 0.0F}, {-44.0F, -46.0F}, {20.0F, 60.0F});
  // A lift off by 0.01 degree would move the radiant 0.0087 off the path:
  // weight exp(-0.8 x 0.0087) = 0.993.
  EXPECT_NEAR(g.weights[0], 1.0, 2e-4);
  // At 60 km/s the lift is smaller: off the path, lower weight.
  EXPECT_LT(g.weights[1], 0.5);
  // -46 is below latitude - 95 and never evaluated.
  EXPECT_EQ(g.weights[2], 0.0);
  EXPECT_EQ(g.weights[3], 0.0);
  EXPECT_EQ(g.bestRa, 0.0);
  EXPECT_EQ(g.bestDe, -44.0);
  EXPECT_EQ(g.bestVelocity, 20.0);
}

// At the zenith zenith attraction is 0, so the apparent radiant is (0, 50)
// itself; the meteor runs south along the meridian from 30 to 40 degrees
// from it at the matching 12.470786 deg/s.
TEST(RadiantProbabilityTest, RadiantInTheZenith) {
  const Grid g = Rate({0.0F, 20.0F, 0.0F, 10.0F, 12.470786F}, {0.0F}, {50.0F}, {40.0F});
  EXPECT_NEAR(g.weights[0], 1.0, 2e-4);
}

// Candidates more than 5 degrees below the horizon are skipped before
// zenith attraction: (324, -40) is at -5.3961, (327, -40) at -4.5563.  Each
// meteor climbs from the apparent position its radiant would have at 20 km/s
// with the matching angular velocity.
TEST(RadiantProbabilityTest, RadiantMoreThanFiveDegreesBelowTheHorizonIsSkipped) {
  const Grid skipped =
      Rate({20.8143979F, -10.752124F, 20.4388889F, -2.460529F, 3.817580F}, {324.0F}, {-40.0F}, {20.0F});
  EXPECT_EQ(skipped.weights[0], 0.0);
  const Grid evaluated =
      Rate({20.9535860F, -11.140570F, 20.5657509F, -2.971934F, 3.869279F}, {327.0F}, {-40.0F}, {20.0F});
  EXPECT_NEAR(evaluated.weights[0], 1.0, 2e-4);
}

TEST(RadiantProbabilityTest, NormalizedGridSumsToOne) {
  const std::vector<float> ra = {0.0F, 0.0F, 10.0F, 350.0F}, de = {-44.0F, -42.0F, -44.0F, -44.0F};
  const std::vector<float> velocities = {15.0F, 20.0F, 25.0F, 30.0F};
  const Grid plain = Rate(kFromMinus44, ra, de, velocities);
  const Grid normalized = Rate(kFromMinus44, ra, de, velocities, 1);
  const double sum = std::accumulate(plain.weights.begin(), plain.weights.end(), 0.0);
  ASSERT_GT(sum, 1.0);
  EXPECT_NEAR(std::accumulate(normalized.weights.begin(), normalized.weights.end(), 0.0), 1.0, 1e-12);
  for (std::size_t k = 0; k < plain.weights.size(); ++k) {
    EXPECT_NEAR(normalized.weights[k], plain.weights[k] / sum, 1e-12) << k;
  }
  EXPECT_EQ(normalized.bestDe, -44.0);
  EXPECT_EQ(normalized.bestVelocity, 20.0);
}

TEST(RadiantProbabilityTest, PathWithoutDirectionGivesZerosAndTheFirstCandidates) {
  const Grid g = Rate({1.0F, 20.0F, 1.0F, 20.0F, 5.0F}, {30.0F, 40.0F}, {10.0F, 20.0F}, {20.0F, 30.0F}, 1);
  EXPECT_EQ(g.weights, std::vector<double>(4, 0.0));
  EXPECT_EQ(g.bestRa, 30.0);
  EXPECT_EQ(g.bestDe, 10.0);
  EXPECT_EQ(g.bestVelocity, 20.0);
}

TEST(RadiantProbabilityTest, CountBelowOneReadsAndWritesNothing) {
  double grid = -1.0, ra = -1.0, de = -1.0, v = -1.0;
  const float one = 20.0F;
  ComputeRadiantProbability(1.0F, 20.0F, 2.0F, 30.0F, 0.0F, 5.0F, 50.0F, 0.0F, 0, 1, nullptr, nullptr, &one,
                            1, &grid, &ra, &de, &v);
  ComputeRadiantProbability(1.0F, 20.0F, 2.0F, 30.0F, 0.0F, 5.0F, 50.0F, 0.0F, 1, -3, &one, &one, nullptr, 1,
                            &grid, &ra, &de, &v);
  EXPECT_EQ(grid, -1.0);
  EXPECT_EQ(ra, -1.0);
  EXPECT_EQ(de, -1.0);
  EXPECT_EQ(v, -1.0);
}

// A path along the equator going east (inclination 0) has a frame: the
// meteor runs from RA 25 to 35 degrees, seen from 50N at sidereal time 0.  A
// radiant behind it, (0, 0.5), gets weights; one ahead of it, (60, 0.5), gets
// none.  Without the equatorial case the frame longitude is no number, so
// the direction test would let the radiant ahead through.
TEST(RadiantProbabilityTest, EquatorialPathGoingEastHasAFrame) {
  const Grid g = Rate({25.0F / 15.0F, 0.0F, 35.0F / 15.0F, 0.0F, 5.0F}, {0.0F, 60.0F}, {0.5F, 0.5F},
                      {20.0F, 40.0F, 60.0F});
  EXPECT_GT(g.weights[0] + g.weights[1] + g.weights[2], 0.0);
  EXPECT_EQ(g.weights[3] + g.weights[4] + g.weights[5], 0.0);
}

}  // namespace
