#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "ephemeris/series_cosine.h"
#include "ephemeris/series_tables.h"

namespace {

// Five arguments and their multiple angles, as the nutation uses them.
class TermSineCosineTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int a = 0; a < 5; ++a) FillMultipleAngles(arguments_[a], MaxTermMultiple, &tables_[a]);
  }
  const double arguments_[5] = {0.3, 2.1, -1.7, 4.4, 5.9};
  MultipleAngleTable tables_[5];
};

TEST_F(TermSineCosineTest, LoneNegativeMultipleNegatesTheSine) {
  const std::int32_t multiples[5] = {0, 0, -2, 0, 0};
  double s = 0.0, c = 0.0;
  TermSineCosine(multiples, tables_, 5, &s, &c);
  EXPECT_NEAR(s, -std::sin(2.0 * arguments_[2]), 1e-15);
  EXPECT_NEAR(c, std::cos(2.0 * arguments_[2]), 1e-15);
}

TEST_F(TermSineCosineTest, SumsTheMultiplesOfAllArguments) {
  const std::int32_t multiples[5] = {-3, 1, 0, 4, -2};
  double argument = 0.0;
  for (int a = 0; a < 5; ++a) argument += multiples[a] * arguments_[a];
  double s = 0.0, c = 0.0;
  TermSineCosine(multiples, tables_, 5, &s, &c);
  EXPECT_NEAR(s, std::sin(argument), 1e-14);
  EXPECT_NEAR(c, std::cos(argument), 1e-14);
}

TEST_F(TermSineCosineTest, AllZeroMultiplesGiveTheZeroAngle) {
  const std::int32_t multiples[5] = {0, 0, 0, 0, 0};
  double s = 1.0, c = 0.0;
  TermSineCosine(multiples, tables_, 5, &s, &c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
}

// glibc's cos is the reference: the series cosine stays within 4e-16 of it
// (both are within a few units in the last place of the exact value) up to
// 1e6 radians, and hands larger arguments to it.
TEST(SeriesCosine, AgreesWithTheLibraryCosine) {
  std::mt19937_64 random(12);
  for (const double scale : {1.0, 100.0, 1e4, 1e6}) {
    std::uniform_real_distribution<double> uniform(-scale, scale);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = uniform(random);
      worst = std::max(worst, std::abs(SeriesCosine(x) - std::cos(x)));
    }
    EXPECT_LT(worst, 4e-16) << scale;
  }
  for (const double x : {0.0, 1.5707963267948966, -3.141592653589793, 1e6 + 0.5, 3e7, -1e12}) {
    EXPECT_NEAR(SeriesCosine(x), std::cos(x), 4e-16) << x;
  }
  EXPECT_EQ(SeriesCosine(0.0), 1.0);
  EXPECT_TRUE(std::isnan(SeriesCosine(std::nan(""))));
}

}  // namespace
