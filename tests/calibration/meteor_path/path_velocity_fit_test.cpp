#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/meteor_path/meteor_path.h"
#include "support/case_name.h"

namespace {

// Inputs and outputs of one fit of the motion along the path.
struct Fit {
  std::vector<double> times, along;
  std::vector<int> excluded;
  std::vector<double> fitted;
  float velocity = -1000.0F;

  void Run(PathVelocityFit fit) {
    excluded.resize(times.size(), 0);
    fitted.assign(times.size(), -1000.0);
    fit(static_cast<int>(times.size()), times.data(), along.data(), excluded.data(), fitted.data(),
        &velocity);
  }
};

// Times 0, 1, ..., n - 1 s; along = f(d) with d = t - mean time.
Fit AtWholeSeconds(int n, const std::function<double(double)>& f) {
  Fit fit;
  const double mean = (n - 1) / 2.0;
  for (int k = 0; k < n; ++k) {
    fit.times.push_back(k);
    fit.along.push_back(f(k - mean));
  }
  return fit;
}

// ---------------------------------------------------------------------------
// FitPathPolynomial: a line below 8 used points, a parabola for 8 and 9, a
// cubic from 10.

struct PolynomialCase {
  std::string name;
  int points;
  std::function<double(double)> along;   // of d = t - mean time
  std::function<double(double)> fitted;  // expected, of d
  double velocity;                       // expected at point 0
};
void PrintTo(const PolynomialCase& c, std::ostream* os) { *os << c.name; }

class PolynomialFit : public testing::TestWithParam<PolynomialCase> {};

TEST_P(PolynomialFit, GivesTheLeastSquaresPolynomialOfItsDegree) {
  const PolynomialCase& c = GetParam();
  Fit fit = AtWholeSeconds(c.points, c.along);
  fit.Run(FitPathPolynomial);
  const double mean = (c.points - 1) / 2.0;
  for (int k = 0; k < c.points; ++k)
    EXPECT_NEAR(fit.fitted[static_cast<std::size_t>(k)], c.fitted(k - mean), 1e-9) << k;
  EXPECT_NEAR(fit.velocity, c.velocity, 1e-5 * std::fmax(1.0, std::fabs(c.velocity)));
}

// Hand computations, d symmetric about 0 so that odd sums vanish:
// d^3 on 9 points (d = -4..4) by a parabola: c1 = sum d^4 / sum d^2 =
// 2 (1 + 16 + 81 + 256) / (2 (1 + 4 + 9 + 16)) = 354 / 30 = 11.8, c0 = c2 = 0.
// d^3 on 10 points: the cubic itself, p'(d0) = 3 (-4.5)^2 = 60.75.
// d^2 on 7 points (d = -3..3) by a line: c1 = 0, c0 = 28 / 7 = 4.
// d^2 on 8 points: the parabola itself, p'(-3.5) = -7.
// 0.3 + 2.5 d on 5 points: the line, slope 2.5.
// 1 - 0.5 d + 0.25 d^2 + 0.1 d^3 on 12 points: p'(-5.5) = -0.5 - 2.75 + 9.075.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolynomialFit,
    testing::Values(PolynomialCase{"LineOnFivePoints", 5, [](double d) { return 0.3 + 2.5 * d; },
                                   [](double d) { return 0.3 + 2.5 * d; }, 2.5},
                    PolynomialCase{"CubicOnTwelvePoints", 12,
                                   [](double d) { return 1.0 - 0.5 * d + 0.25 * d * d + 0.1 * d * d * d; },
                                   [](double d) { return 1.0 - 0.5 * d + 0.25 * d * d + 0.1 * d * d * d; },
                                   5.825},
                    PolynomialCase{"CubeByAParabolaOnNinePoints", 9, [](double d) { return d * d * d; },
                                   [](double d) { return 11.8 * d; }, 11.8},
                    PolynomialCase{"CubeByACubicOnTenPoints", 10, [](double d) { return d * d * d; },
                                   [](double d) { return d * d * d; }, 60.75},
                    PolynomialCase{"SquareByALineOnSevenPoints", 7, [](double d) { return d * d; },
                                   [](double) { return 4.0; }, 0.0},
                    PolynomialCase{"SquareByAParabolaOnEightPoints", 8, [](double d) { return d * d; },
                                   [](double d) { return d * d; }, -7.0}),
    CaseName());

TEST(PolynomialFit, WildFlaggedPointChangesNothing) {
  Fit clean = AtWholeSeconds(12, [](double d) { return 0.1 * d * d * d - d; });
  // Point 12 at 12 s is flagged and far off: the fit stays that of points 0
  // to 11, and point 12 gets the cubic's value at d = 12 - 5.5.
  Fit wild = clean;
  wild.times.push_back(12.0);
  wild.along.push_back(1e6);
  wild.excluded = std::vector<int>(12, 0);
  wild.excluded.push_back(1);
  clean.Run(FitPathPolynomial);
  wild.Run(FitPathPolynomial);
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(wild.fitted[k], clean.fitted[k], 1e-9) << k;
  EXPECT_NEAR(wild.fitted[12], 0.1 * 6.5 * 6.5 * 6.5 - 6.5, 1e-9);
  EXPECT_EQ(wild.velocity, clean.velocity);
}

TEST(PolynomialFit, SingularSystemsDropToALowerDegree) {
  // Eight points at two times (four at 0 s, along 1; four at 1 s, along 3):
  // no parabola, but the line through both, slope 2.
  Fit two;
  two.times = {0, 0, 0, 0, 1, 1, 1, 1};
  two.along = {1, 1, 1, 1, 3, 3, 3, 3};
  two.Run(FitPathPolynomial);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(two.fitted[k], two.along[k], 1e-12) << k;
  EXPECT_NEAR(two.velocity, 2.0, 1e-6);

  // Five points at one time: no line; their mean, speed 0.
  Fit one;
  one.times = {4, 4, 4, 4, 4};
  one.along = {1, 2, 3, 4, 5};
  one.Run(FitPathPolynomial);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(one.fitted[k], 3.0, 1e-12) << k;
  EXPECT_EQ(one.velocity, 0.0F);

  // A single used point: its position.
  Fit single;
  single.times = {1, 2, 3};
  single.along = {5, 7, 9};
  single.excluded = {1, 0, 1};
  single.Run(FitPathPolynomial);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(single.fitted[k], 7.0) << k;
  EXPECT_EQ(single.velocity, 0.0F);
}

TEST(PolynomialFit, NoUsedPointGivesThePositionsAndNoSpeed) {
  Fit none;
  none.times = {1, 2, 3};
  none.along = {5, 7, 10};
  none.excluded = {1, 2, 1};
  none.Run(FitPathPolynomial);
  EXPECT_EQ(none.fitted, none.along);
  EXPECT_EQ(none.velocity, 0.0F);
}

// ---------------------------------------------------------------------------
// FitPathVelocity: segment speeds fitted by their mean (under 4 segments), a
// line (4 to 7) or a parabola (8 or more) in time, integrated.

TEST(SegmentSpeedFit, ExactForASpeedThatChangesAtAConstantRate) {
  // along = t + 0.1 t^2: the speed 1 + 0.2 t is the mean speed of every
  // segment at its mid-time, and the mid-point rule integrates it exactly.
  for (int n : {5, 8, 9, 20}) {
    Fit fit;
    for (int k = 0; k < n; ++k) {
      fit.times.push_back(0.5 * k);
      fit.along.push_back(0.5 * k + 0.1 * 0.25 * k * k);
    }
    fit.Run(FitPathVelocity);
    for (std::size_t k = 0; k < fit.along.size(); ++k)
      EXPECT_NEAR(fit.fitted[k], fit.along[k], 1e-12) << n << " " << k;
    EXPECT_NEAR(fit.velocity, 1.0, 1e-6) << n;
  }
}

TEST(SegmentSpeedFit, FewSegmentsUseTheMeanSpeed) {
  // Along 0, 1, 3 at 0, 1, 2 s: speeds 1 and 2, mean 1.5; integrated 0,
  // 1.5, 3; mean offset (0 + 0.5 + 0) / 3 = 1/6 taken off.
  Fit fit;
  fit.times = {0, 1, 2};
  fit.along = {0, 1, 3};
  fit.Run(FitPathVelocity);
  EXPECT_NEAR(fit.fitted[0], -1.0 / 6.0, 1e-12);
  EXPECT_NEAR(fit.fitted[1], 4.0 / 3.0, 1e-12);
  EXPECT_NEAR(fit.fitted[2], 17.0 / 6.0, 1e-12);
  EXPECT_NEAR(fit.velocity, 1.5, 1e-6);
}

TEST(SegmentSpeedFit, FlaggedPointIsLeftOutOfTheOffset) {
  // 0.5 rad/s; point 2 flagged and 1 rad ahead.  Averaged into the offset
  // it would shift every fitted position by 1/6 rad.
  Fit fit;
  fit.times = {0, 1, 2, 3, 4, 5};
  fit.along = {0, 0.5, 2.0, 1.5, 2.0, 2.5};
  fit.excluded = {0, 0, 1, 0, 0, 0};
  fit.Run(FitPathVelocity);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(fit.fitted[static_cast<std::size_t>(k)], 0.5 * k, 1e-12) << k;
  EXPECT_NEAR(fit.velocity, 0.5, 1e-7);
}

TEST(SegmentSpeedFit, PairsAtOneTimeMakeNoSegment) {
  // Points 1 and 2 at one time: the three other segments give speed 1.
  Fit fit;
  fit.times = {0, 1, 1, 2, 3};
  fit.along = {0, 1, 1, 2, 3};
  fit.Run(FitPathVelocity);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(fit.fitted[k], fit.along[k], 1e-12) << k;
  EXPECT_NEAR(fit.velocity, 1.0, 1e-7);

  // No segment at all: positions kept, speed 0.
  for (const std::vector<int>& excluded :
       {std::vector<int>{0, 1, 1, 1, 1}, std::vector<int>{1, 0, 0, 1, 1}}) {
    Fit none;
    none.times = {0, 1, 1, 2, 3};
    none.along = {0, 1, 4, 2, 3};
    none.excluded = excluded;
    none.Run(FitPathVelocity);
    EXPECT_EQ(none.fitted, none.along);
    EXPECT_EQ(none.velocity, 0.0F);
  }
}

}  // namespace
