// The frame analysis's own steps: the frame's limiting magnitude, the
// catalogue limit of the next projection and the noise adaptation.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "calibration/frame_analysis/frame_analysis.h"
#include "common/globals.h"
#include "support/case_name.h"

namespace {

// Projected stars of magnitudes 1.0, 1.5, 2.0, ...; `marked` entries hold a
// negated X as the matching leaves them.
std::vector<RefStar> ProjectedList(int count, const std::vector<int>& marked) {
  std::vector<RefStar> list(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    list[static_cast<std::size_t>(i)].Magnitude = 1.0F + 0.5F * static_cast<float>(i);
    list[static_cast<std::size_t>(i)].X = 10.0F + static_cast<float>(i);
  }
  for (const int i : marked) list[static_cast<std::size_t>(i)].X = -list[static_cast<std::size_t>(i)].X;
  return list;
}

TEST(FrameLimitingMagnitudeTest, MagnitudeOfTheMthBrightestWhenOneOfThemMatched) {
  // 12 pairs among entries 0 .. 11: entry 11, magnitude 6.5.
  std::vector<int> first12;
  for (int i = 0; i < 12; ++i) first12.push_back(i);
  std::vector<RefStar> list = ProjectedList(30, first12);
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(list.data(), 30, 12), 6.5F);
  // One matched among the first 12 is enough.
  list = ProjectedList(30, {11, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 19});
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(list.data(), 30, 12), 6.5F);
  // 12 pairs, none among entries 0 .. 11: undetermined.
  list = ProjectedList(30, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(list.data(), 30, 12), 0.0F);
  // No match at all.
  list = ProjectedList(30, {});
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(list.data(), 30, 0), 0.0F);
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(nullptr, 0, 0), 0.0F);
}

TEST(FrameLimitingMagnitudeTest, NegativeMagnitudeIsRaisedToZero) {
  std::vector<RefStar> list = ProjectedList(5, {0, 1});
  list[1].Magnitude = -0.7F;
  EXPECT_FLOAT_EQ(FrameLimitingMagnitude(list.data(), 5, 2), 0.0F);
}

struct LimitCase {
  float limitingMagnitude;
  float nominal;
  float tenth;  // magnitude of the tenth projected star
  int count;    // projected stars
  float next;   // hand value
  friend std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
    return out << "limit " << c.limitingMagnitude << " tenth " << c.tenth << " of " << c.count;
  }
};

class NextProjectionLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(NextProjectionLimitTest, FollowsTheLimitingMagnitudeWithinItsBounds) {
  const LimitCase& c = GetParam();
  // Exactly `count` entries, so that a read past them shows in the
  // sanitizer build.
  std::vector<RefStar> list(static_cast<std::size_t>(c.count));
  for (RefStar& star : list) star.Magnitude = 0.0F;
  if (c.count >= 10) list[9].Magnitude = c.tenth;
  EXPECT_FLOAT_EQ(NextProjectionLimit(c.limitingMagnitude, c.nominal, list.data(), c.count), c.next);
}

// 7.2 + 1 capped at 5 + 2; raised to a fainter tenth star (7.5); 0 + 1
// raised to 5 - 2; the tenth star (3.6) above that; 4.0 + 1 in between;
// fewer than ten stars: no tenth to reach.
INSTANTIATE_TEST_SUITE_P(
    HandValues, NextProjectionLimitTest,
    testing::Values(LimitCase{7.2F, 5.0F, 4.0F, 20, 7.0F}, LimitCase{7.2F, 5.0F, 7.5F, 20, 7.5F},
                    LimitCase{0.0F, 5.0F, 2.0F, 20, 3.0F}, LimitCase{0.0F, 5.0F, 3.6F, 20, 3.6F},
                    LimitCase{4.0F, 5.0F, 4.5F, 20, 5.0F}, LimitCase{4.0F, 5.0F, 0.0F, 9, 5.0F},
                    LimitCase{0.0F, 5.0F, 0.0F, 0, 3.0F}),
    PrintedName());

struct NoiseCase {
  int referenceCount;
  int unmatched;
  float level;
  float adapted;  // hand value
  friend std::ostream& operator<<(std::ostream& out, const NoiseCase& c) {
    return out << "reference " << c.referenceCount << " unmatched " << c.unmatched << " level " << c.level;
  }
};

class AdaptNoiseLevelTest : public testing::TestWithParam<NoiseCase> {
 protected:
  void TearDown() override { ResetSharedSettings(); }
};

TEST_P(AdaptNoiseLevelTest, MovesTowardsTheTarget) {
  const NoiseCase& c = GetParam();
  NoiseReferenceCount = c.referenceCount;
  NoiseLevel = c.level;
  AdaptNoiseLevel(c.unmatched);
  EXPECT_FLOAT_EQ(NoiseLevel, c.adapted);
}

// Target 40 (reference count 100,000): 60 unmatched, ratio 1.5, step
// 10 * 0.2 * 0.5 = 1.0 up; 20, ratio 0.5, step 10 * 0.1 * 0.25 = 0.25 down;
// 1000 (step 48) capped at 3.0; 40: ratio 1, nothing; none: step 10 * 0.1 =
// 1 down; at 39 a step of 1.56 (ratio 1.2) up stops at 40; at 5.2 a step of
// 0.52 down stops at 5; a level of 50 with nothing to change is clamped to
// 40.  Reference count 0 (no target) or below leaves the level alone.
INSTANTIATE_TEST_SUITE_P(
    HandValues, AdaptNoiseLevelTest,
    testing::Values(NoiseCase{100000, 60, 10.0F, 11.0F}, NoiseCase{100000, 20, 10.0F, 9.75F},
                    NoiseCase{100000, 1000, 10.0F, 13.0F}, NoiseCase{100000, 40, 10.0F, 10.0F},
                    NoiseCase{100000, 0, 10.0F, 9.0F}, NoiseCase{100000, 48, 39.0F, 40.0F},
                    NoiseCase{100000, 0, 5.2F, 5.0F}, NoiseCase{100000, 40, 50.0F, 40.0F},
                    NoiseCase{0, 60, 10.0F, 10.0F}, NoiseCase{-5, 60, 10.0F, 10.0F}),
    PrintedName());

}  // namespace
