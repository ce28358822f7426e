#include "ephemeris/altitude_crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Crossings are narrowed to about 0.1 s.
constexpr double kTolerance = 2e-6;

// h(t) = amplitude cos(2 pi (t - peak)), radians, t in days: one rise and one
// set a day, the crossings of h0 at peak -/+ acos(h0 / amplitude) / 2 pi.
class DailyCurve final : public AltitudeCurve {
 public:
  DailyCurve(double amplitude, double peak) : amplitude_(amplitude), peak_(peak) {}
  double Altitude(double t) const override { return amplitude_ * std::cos(2.0 * kPi * (t - peak_)); }

 private:
  double amplitude_, peak_;
};

// Every crossing from `from` on, in order, as (time, rising).
std::vector<AltitudeCrossing> AllAfter(const AltitudeCrossings& c, double from) {
  std::vector<AltitudeCrossing> all;
  double t = from;
  for (;;) {
    const double up = c.After(t, true), down = c.After(t, false);
    if (std::isnan(up) && std::isnan(down)) return all;
    const bool rising = std::isnan(down) || (!std::isnan(up) && up < down);
    all.push_back({rising ? up : down, rising});
    t = all.back().Time + 1e-9;
  }
}

TEST(AltitudeCrossings, EveryCrossingOfADailyCurve) {
  const DailyCurve curve(1.0, 0.1);
  const AltitudeCrossings c(curve, 0.5, 0.0, 3.0);
  // cos x = 0.5 at x = pi/3: a sixth of a day either side of each peak.
  const std::vector<AltitudeCrossing> all = AllAfter(c, 0.0);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const double peak = 0.1 + static_cast<double>((k + 1) / 2);
    const bool rising = k % 2 == 1;
    EXPECT_EQ(all[k].Rising, rising) << k;
    EXPECT_NEAR(all[k].Time, rising ? peak - 1.0 / 6.0 : peak + 1.0 / 6.0, kTolerance) << k;
  }
  EXPECT_NEAR(c.Before(1.0, true), 1.1 - 1.0 / 6.0, kTolerance);
  EXPECT_TRUE(std::isnan(c.Before(0.2, true)));
  EXPECT_NEAR(c.Before(1.2, false), 0.1 + 1.0 / 6.0, kTolerance);
  EXPECT_TRUE(c.AnyWithin(0.9, 0.95));
  EXPECT_FALSE(c.AnyWithin(0.3, 0.9));
  EXPECT_NEAR(c.Height(0.1), 0.5, 1e-12);
}

// A peak 18 minutes after a sample that rises 1e-4 above h0 for about 6.5
// minutes, well within the hour between samples: both crossings are found.
// One that stays 1e-6 below h0 gives none.
TEST(AltitudeCrossings, PeakGrazingTheAltitudeBetweenSamples) {
  const double peak = 0.5 + 0.3 / 24.0;
  const DailyCurve curve(1.0, peak);
  const double half = std::acos(1.0 - 1e-4) / (2.0 * kPi);
  const AltitudeCrossings grazing(curve, 1.0 - 1e-4, 0.0, 1.0);
  const std::vector<AltitudeCrossing> all = AllAfter(grazing, 0.0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].Rising);
  EXPECT_NEAR(all[0].Time, peak - half, kTolerance);
  EXPECT_FALSE(all[1].Rising);
  EXPECT_NEAR(all[1].Time, peak + half, kTolerance);

  const AltitudeCrossings missing(curve, 1.0 + 1e-6, 0.0, 1.0);
  EXPECT_TRUE(AllAfter(missing, 0.0).empty());
  // Likewise a trough between samples.
  const DailyCurve inverted(-1.0, peak);
  const AltitudeCrossings dipping(inverted, -1.0 + 1e-4, 0.0, 1.0);
  const std::vector<AltitudeCrossing> dips = AllAfter(dipping, 0.0);
  ASSERT_EQ(dips.size(), 2u);
  EXPECT_FALSE(dips[0].Rising);
  EXPECT_NEAR(dips[0].Time, peak - half, kTolerance);
}

// Widening the stretch searched on both sides finds what one search over
// the whole stretch finds, and nothing twice at the seams.
TEST(AltitudeCrossings, WideningFindsTheSameCrossings) {
  const DailyCurve curve(0.8, 0.37);
  AltitudeCrossings widened(curve, -0.2, 1.0, 1.4);
  widened.Cover(-2.3, 1.4);
  widened.Cover(-2.3, 4.9);
  EXPECT_EQ(widened.First(), -2.3);
  EXPECT_EQ(widened.Last(), 4.9);
  const AltitudeCrossings whole(curve, -0.2, -2.3, 4.9);
  const std::vector<AltitudeCrossing> a = AllAfter(widened, -3.0), b = AllAfter(whole, -3.0);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), 14u);
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].Rising, b[k].Rising);
    EXPECT_NEAR(a[k].Time, b[k].Time, kTolerance);
  }
}

}  // namespace
