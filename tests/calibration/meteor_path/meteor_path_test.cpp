#include "calibration/meteor_path/meteor_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "support/case_name.h"
#include "support/meteor_tracks.h"
#include "support/plate_support.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class MeanMeteorPath : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    ResetMeanMeteorPath();
    plate_->Latitude = 50.0F;
    plate_->SiderealTime0h = 3.0F;
  }
  void TearDown() override {
    ResetMeanMeteorPath();
    ResetSharedSettings();
  }

  int Compute(MeteorTrack* track, int removeOutliers = 1) {
    return ComputeMeanMeteorPath(plate_.get(), track, removeOutliers);
  }

  PlatePtr plate_ = NewClearedPlate();
};

// Indices of the points whose Excluded flag is set.
std::vector<int> Flagged(const MeteorTrack& t) {
  std::vector<int> flagged;
  for (int k = 0; k < t.NumOfPoints; ++k) {
    if (t.Excluded[k] != 0) flagged.push_back(k);
  }
  return flagged;
}

// Largest angle between a mean-path point and the motion at that point's
// time, degrees.
double LargestMeanError(const MeteorTrack& t, const MeteorMotion& m) {
  const MotionPath path(m, t.NumOfPoints);
  const std::vector<double> elapsed = StoredElapsed(t);
  double largest = 0.0;
  for (int k = 0; k < t.NumOfPoints; ++k) {
    largest = std::fmax(largest, AngleDeg(MeanPoint(t, k), path.At(elapsed[static_cast<std::size_t>(k)])));
  }
  return largest;
}

// ---------------------------------------------------------------------------
// Noisy tracks through the wide-field camera: 50 points 0.04 s apart from
// 58.5 s (across the minute's end), 25 deg/s slowing by 10 deg/s^2 through
// the field's centre, 0.25 px noise, points 15 and 32 moved 1.0 and 0.8 deg
// across the path.  Removal threshold: two pixels of the field's height.

TEST_F(MeanMeteorPath, NoisyTracksLoseTheirTwoOutliersAndKeepPoleSpeedAndScatter) {
  const CameraGeometry camera = WideFieldCamera(1);
  ImageHeight = 288;
  FieldSizeDeg = CameraFieldSizeDeg(camera, 384, ImageHeight);
  MeteorMotion m;
  m.accelerationDegPerS2 = -10.0;
  const MotionPath path(m, 50);
  const double noiseDeg = 0.25 * camera.scaleDeg;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    MeteorTrack t = NoisyTrack(m, 50, camera, 0.25, seed, {{15, 1.0}, {32, -0.8}});
    ASSERT_LT(t.Time[49], t.Time[0]);  // the minute ends within the track
    ASSERT_EQ(Compute(&t), 1);
    EXPECT_EQ(Flagged(t), (std::vector<int>{15, 32}));
    EXPECT_EQ(t.NumOfUsedPoints, 48);
    const Vector3 pole = Normalised(CrossOf(MeanPoint(t, 0), MeanPoint(t, 49)));
    EXPECT_LT(AngleDeg(pole, path.Pole()), 0.25);
    EXPECT_NEAR(t.AngularVelocity, 25.0, 0.05 * 25.0);
    EXPECT_GE(t.RmsDeviation, 0.8 * noiseDeg);
    EXPECT_LE(t.RmsDeviation, 2.0 * noiseDeg);
  }
}

// ---------------------------------------------------------------------------
// Exact tracks: every point on the motion at its stored time, so only the
// float32 fields limit the result.

struct ExactCase {
  std::string name;
  double midRaHours, midDeDeg, directionDeg;
  double accelerationDegPerS2;
  int points;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class ExactTracks : public MeanMeteorPath, public testing::WithParamInterface<ExactCase> {};

TEST_P(ExactTracks, FollowTheMotionAndRemoveNothing) {
  const ExactCase& c = GetParam();
  FieldSizeDeg = 41;
  ImageHeight = 288;
  MeteorMotion m;
  m.midRaHours = c.midRaHours;
  m.midDeDeg = c.midDeDeg;
  m.directionDeg = c.directionDeg;
  m.accelerationDegPerS2 = c.accelerationDegPerS2;
  MeteorTrack t = ExactTrack(m, c.points);
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_TRUE(Flagged(t).empty());
  EXPECT_EQ(t.NumOfUsedPoints, c.points);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);
  EXPECT_NEAR(t.AngularVelocity, 25.0, 2e-4 * 25.0);
  EXPECT_LT(t.RmsDeviation, 1e-4);
  for (int k = 0; k < c.points; ++k) {
    EXPECT_GE(t.MeanRa[k], 0.0F);
    EXPECT_LT(t.MeanRa[k], 24.0F);
  }
}

// 5 to 8 points give 4 to 7 segments: a straight line in time; 9 or more a
// parabola.  A speed that changes at a constant rate is exact for both.
INSTANTIATE_TEST_SUITE_P(Geometries, ExactTracks,
                         testing::Values(ExactCase{"AcrossRa0hConstant5", 0.0, 20.0, 70.0, 0.0, 5},
                                         ExactCase{"AcrossRa0hSlowing8", 0.0, 20.0, 70.0, -10.0, 8},
                                         ExactCase{"AcrossRa0hSlowing9", 0.0, 20.0, 70.0, -10.0, 9},
                                         ExactCase{"AcrossRa0hSpeedingUp40", 23.9, -30.0, 120.0, 12.0, 40},
                                         ExactCase{"NearNorthPoleConstant6", 3.0, 89.9, 90.0, 0.0, 6},
                                         ExactCase{"NearNorthPoleSlowing20", 3.0, 89.9, 90.0, -10.0, 20},
                                         ExactCase{"NearSouthPoleSlowing12", 17.0, -89.9, 270.0, -15.0, 12},
                                         ExactCase{"AlongEquatorConstant7", 6.0, 0.0, 90.0, 0.0, 7},
                                         ExactCase{"AlongEquatorWestwardSlowing30", 6.0, 0.0, 270.0, -10.0,
                                                   30}),
                         CaseName());

TEST_F(MeanMeteorPath, MinuteWrapGivesTheSameResultAsTheContinuedTimes) {
  // Times 1/16 s apart from 59.5 s: every time and every time + 60 s is
  // exact in float32, so both tracks give the code equal continuous times.
  MeteorMotion m;
  m.stepS = 0.0625;
  m.startTimeS = 59.5;
  m.accelerationDegPerS2 = -10.0;
  MeteorTrack wrapped = ExactTrack(m, 20);
  ASSERT_EQ(wrapped.Time[8], 0.0F);
  MeteorTrack continued = wrapped;
  for (int k = 8; k < 20; ++k) continued.Time[k] += 60.0F;
  ASSERT_EQ(continued.Time[19], 60.6875F);
  ASSERT_EQ(Compute(&wrapped), 1);
  ASSERT_EQ(Compute(&continued), 1);
  EXPECT_EQ(wrapped.AngularVelocity, continued.AngularVelocity);
  EXPECT_EQ(wrapped.RmsDeviation, continued.RmsDeviation);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(wrapped.MeanRa[k], continued.MeanRa[k]) << k;
    EXPECT_EQ(wrapped.MeanDe[k], continued.MeanDe[k]) << k;
  }
  EXPECT_LT(LargestMeanError(wrapped, m), 1e-4);
  EXPECT_NEAR(wrapped.AngularVelocity, 25.0, 2e-4 * 25.0);
}

TEST_F(MeanMeteorPath, CallerFlaggedPointGetsAMeanPositionButIsNotCounted) {
  // Point 4 lies 3 deg off the path and 2 deg ahead along it; flagged by
  // the caller it neither turns the pole nor shifts the motion.
  MeteorMotion m;
  MeteorTrack t = ExactTrack(m, 10);
  MovePoint(&t, m, 4, 2.0 / 25.0, 3.0);
  t.Excluded[4] = 2;
  FieldSizeDeg = 41;
  ImageHeight = 288;
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_EQ(t.NumOfUsedPoints, 9);
  EXPECT_EQ(Flagged(t), std::vector<int>{4});
  EXPECT_EQ(t.Excluded[4], 2);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);  // point 4's included
  EXPECT_NEAR(t.AngularVelocity, 25.0, 2e-4 * 25.0);
}

// ---------------------------------------------------------------------------
// Short tracks.

TEST_F(MeanMeteorPath, NoPointOrOnePointGivesZeroSpeedAndLeavesTheTopsAlone) {
  for (int n : {0, 1}) {
    MeteorTrack t = BlankTrack(n);
    t.Ra[0] = 5.0F;
    t.De[0] = 10.0F;
    t.Time[0] = 12.0F;
    ASSERT_EQ(Compute(&t), 1);
    EXPECT_EQ(t.NumOfUsedPoints, n);
    EXPECT_EQ(t.AngularVelocity, 0.0F);
    EXPECT_EQ(t.RmsDeviation, 0.0F);
    EXPECT_EQ(t.PathTopAlt, -1000.0F);
    EXPECT_EQ(t.CircleTopAz, -1000.0F);
    if (n == 1) {
      EXPECT_EQ(t.MeanRa[0], 5.0F);
      EXPECT_EQ(t.MeanDe[0], 10.0F);
    }
  }
}

TEST_F(MeanMeteorPath, TwoPointsAcrossTheMinuteAreTwoTenthsOfASecondApart) {
  // 5 deg along the equator in 0.2 s: 25 deg/s.
  MeteorTrack t = BlankTrack(2);
  t.Time[0] = 59.9F;
  t.Time[1] = 0.1F;
  t.Ra[0] = 6.0F;
  t.Ra[1] = 6.0F + 5.0F / 15.0F;
  t.Excluded[1] = 1;  // not read for two points
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_EQ(t.NumOfUsedPoints, 2);
  EXPECT_NEAR(t.AngularVelocity, 25.0, 25.0 * 2e-5);  // 0.1f - 59.9f + 60 = 0.1999985 s
  EXPECT_EQ(t.RmsDeviation, 0.0F);
  EXPECT_EQ(t.MeanRa[1], t.Ra[1]);
  EXPECT_EQ(t.MeanDe[1], 0.0F);
  EXPECT_NE(t.PathTopAlt, -1000.0F);  // the tops are computed
  EXPECT_EQ(t.Excluded[1], 1);
}

// ---------------------------------------------------------------------------
// Outlier removal.

// An exact 25 deg/s track of `points` points with the given points moved
// across the path.
MeteorTrack TrackWithOutliers(int points, const std::vector<MovedPoint>& moved) {
  MeteorMotion m;
  MeteorTrack t = ExactTrack(m, points);
  for (const MovedPoint& p : moved) MovePoint(&t, m, p.index, 0.0, p.acrossDeg);
  return t;
}

struct RemovalCase {
  std::string name;
  int points;
  std::vector<MovedPoint> moved;
  int minPathPoints;
  int removeOutliers;
  std::vector<int> flagged;  // expected
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class OutlierRemoval : public MeanMeteorPath, public testing::WithParamInterface<RemovalCase> {};

// FieldSizeDeg 30 and ImageHeight 288: the threshold is 30 * 2 / 288 =
// 0.2083 deg.  Ten points may lose floor(90 / 10) = 9, raised to keep three
// removable: seven stay; forty keep 36.
TEST_P(OutlierRemoval, RemovesTheLargestOutliersDownToTheLimit) {
  const RemovalCase& c = GetParam();
  FieldSizeDeg = 30;
  ImageHeight = 288;
  MinPathPoints = c.minPathPoints;
  MeteorTrack t = TrackWithOutliers(c.points, c.moved);
  ASSERT_EQ(Compute(&t, c.removeOutliers), 1);
  EXPECT_EQ(Flagged(t), c.flagged);
  EXPECT_EQ(t.NumOfUsedPoints, c.points - static_cast<int>(c.flagged.size()));
  for (int k : c.flagged) EXPECT_EQ(t.Excluded[k], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutlierRemoval,
    testing::Values(
        RemovalCase{"HalfDegreeOffIsRemoved", 10, {{6, 0.5}}, 0, 1, {6}},
        RemovalCase{"FifthOfADegreeOffStays", 10, {{6, 0.2}}, 0, 1, {}},
        RemovalCase{
            "TenPointsLoseAtMostThree", 10, {{1, 2.0}, {3, -1.6}, {6, 1.3}, {8, -1.0}}, 0, 1, {1, 3, 6}},
        RemovalCase{"FortyPointsLoseAtMostFour",
                    40,
                    {{3, 2.0}, {9, -1.8}, {16, 1.6}, {22, -1.4}, {29, 1.2}, {35, -1.0}},
                    0,
                    1,
                    {3, 9, 16, 22}},
        RemovalCase{"MinPathPointsKeepsNine", 10, {{1, 2.0}, {3, -1.6}, {6, 1.3}, {8, -1.0}}, 9, 1, {1}},
        RemovalCase{"MinPathPointsAboveTheCountKeepsAll", 10, {{1, 2.0}}, 20, 1, {}},
        RemovalCase{"NoRemovalWhenNotAsked", 10, {{1, 2.0}, {3, -1.6}}, 0, 0, {}}),
    CaseName());

TEST_F(MeanMeteorPath, ThreeHundredAndOnePointsAreAccepted) {
  FieldSizeDeg = 41;
  ImageHeight = 288;
  MeteorMotion m;
  m.speedDegPerS = 5.0;  // 60 deg in 12 s
  m.accelerationDegPerS2 = -0.2;
  MeteorTrack t = ExactTrack(m, MaxMeteorPoints);
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_EQ(t.NumOfUsedPoints, MaxMeteorPoints);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);
  EXPECT_NEAR(t.AngularVelocity, 5.0, 2e-4 * 5.0);
}

// ---------------------------------------------------------------------------
// Mended faults.

TEST_F(MeanMeteorPath, PointCountOutsideTheRecordIsRefusedAndChangesNothing) {
  for (int n : {-1, MaxMeteorPoints + 1, 100000}) {
    MeteorTrack t = TrackWithOutliers(10, {{3, 2.0}});
    t.NumOfPoints = n;
    const MeteorTrack before = t;
    CaptureStdout();
    EXPECT_EQ(Compute(&t), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "\nERROR: Invalid number of points (" + std::to_string(n) + ") in ComputeMeanMeteorPath.\n");
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
  }
}

TEST_F(MeanMeteorPath, UnknownFieldSizeOrImageHeightRemovesNothing) {
  // FieldSizeDeg NotSet makes the threshold negative, ImageHeight 0
  // infinite (or not a number): neither is a threshold.
  struct Settings {
    int fieldSizeDeg, imageHeight;
  };
  for (const Settings s : {Settings{NotSet, 288}, Settings{30, 0}, Settings{0, 0}, Settings{30, -288}}) {
    FieldSizeDeg = s.fieldSizeDeg;
    ImageHeight = s.imageHeight;
    MeteorTrack t = TrackWithOutliers(10, {{3, 2.0}});
    ASSERT_EQ(Compute(&t), 1);
    EXPECT_TRUE(Flagged(t).empty()) << s.fieldSizeDeg << " " << s.imageHeight;
    EXPECT_EQ(t.NumOfUsedPoints, 10);
  }
  // A perfect track keeps all its points too (a negative threshold would
  // have removed three).
  FieldSizeDeg = NotSet;
  ImageHeight = 288;
  MeteorTrack t = ExactTrack(MeteorMotion{}, 10);
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_TRUE(Flagged(t).empty());
}

TEST_F(MeanMeteorPath, PointMovedAlongThePathAndFlaggedDoesNotShiftTheOthers) {
  // A point 1 deg ahead along the path: averaged in, it would shift every
  // mean position of the ten by 0.1 deg.
  MeteorMotion m;
  MeteorTrack t = ExactTrack(m, 10);
  MovePoint(&t, m, 5, 1.0 / 25.0, 0.0);
  t.Excluded[5] = 1;
  ASSERT_EQ(Compute(&t, 0), 1);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);
}

TEST_F(MeanMeteorPath, FlaggedPointOnTheFarSideDoesNotTurnTheLaterPoints) {
  // Point 4 lies on the circle 180.6 deg ahead of point 3, just behind
  // point 3's opposite: its path longitude is within pi of point 3's but
  // not of point 5's.  Chained through it, points 5 to 9 would be a whole
  // turn behind.
  MeteorMotion m;
  MeteorTrack t = ExactTrack(m, 10);
  MovePoint(&t, m, 4, 179.6 / 25.0, 0.0);  // 1 deg of it is point 4's own step
  t.Excluded[4] = 1;
  ASSERT_EQ(Compute(&t, 0), 1);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);
  EXPECT_NEAR(t.AngularVelocity, 25.0, 2e-4 * 25.0);
}

struct DegenerateCase {
  std::string name;
  std::vector<int> excluded;  // caller's flags of the five points
  bool samePosition;          // all five points at one position
  bool sameTime;              // all five points at one time
};
void PrintTo(const DegenerateCase& c, std::ostream* os) { *os << c.name; }

class DegenerateTracks : public MeanMeteorPath, public testing::WithParamInterface<DegenerateCase> {};

// Without two used points at distinct positions and times there is no
// circle: the measured points are the mean path, speed and scatter 0, and
// nothing is removed.
TEST_P(DegenerateTracks, KeepTheMeasuredPoints) {
  const DegenerateCase& c = GetParam();
  FieldSizeDeg = 30;
  ImageHeight = 288;
  MeteorTrack t = ExactTrack(MeteorMotion{}, 5);
  for (int k = 0; k < 5; ++k) {
    t.Excluded[k] = c.excluded[static_cast<std::size_t>(k)];
    if (c.samePosition) {
      t.Ra[k] = t.Ra[0];
      t.De[k] = t.De[0];
    }
    if (c.sameTime) t.Time[k] = t.Time[0];
  }
  const std::vector<int> flaggedBefore = Flagged(t);
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_EQ(Flagged(t), flaggedBefore);
  EXPECT_EQ(t.AngularVelocity, 0.0F);
  EXPECT_EQ(t.RmsDeviation, 0.0F);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(t.MeanRa[k], t.Ra[k]) << k;
    EXPECT_EQ(t.MeanDe[k], t.De[k]) << k;
  }
  EXPECT_TRUE(std::isfinite(t.PathTopAlt) && std::isfinite(t.PathTopAz));
  EXPECT_TRUE(std::isfinite(t.CircleTopAlt) && std::isfinite(t.CircleTopAz));
}

INSTANTIATE_TEST_SUITE_P(Cases, DegenerateTracks,
                         testing::Values(DegenerateCase{"AllFlagged", {1, 1, 1, 1, 1}, false, false},
                                         DegenerateCase{"OneUsedPoint", {1, 0, 1, 1, 1}, false, false},
                                         DegenerateCase{"OnePosition", {0, 0, 0, 0, 0}, true, false},
                                         DegenerateCase{"OneTime", {0, 0, 0, 0, 0}, false, true}),
                         CaseName());

TEST_F(MeanMeteorPath, RepeatedTimeGivesNoSegment) {
  // Points 4 and 5 carry one time; point 5 is 1 deg further on.  Its
  // segment from point 4 is left out, so the speeds stay finite; the path
  // is still a finite great circle.
  MeteorTrack t = ExactTrack(MeteorMotion{}, 10);
  t.Time[5] = t.Time[4];
  ASSERT_EQ(Compute(&t, 0), 1);
  EXPECT_TRUE(std::isfinite(t.AngularVelocity));
  EXPECT_TRUE(std::isfinite(t.RmsDeviation));
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(std::isfinite(t.MeanRa[k]) && std::isfinite(t.MeanDe[k])) << k;
  // Two points at one time: no speed.
  MeteorTrack pair = BlankTrack(2);
  pair.Time[0] = pair.Time[1] = 30.0F;
  pair.Ra[1] = 0.1F;
  ASSERT_EQ(Compute(&pair), 1);
  EXPECT_EQ(pair.AngularVelocity, 0.0F);
}

TEST_F(MeanMeteorPath, RightAscensionJustBelow24HoursIsStoredAsZero) {
  // Five points on the equator 1/16 s apart at -2^-11, -2^-12, 0, 2^-12 and
  // 2^-11 - 2^-22 h (all exact in float32).  The straight line of the
  // polynomial fit takes the middle point to the mean, -2^-22 / 5 h, that is
  // 24 h - 4.8e-8 h, which float32 rounds to 24.0 (its spacing there is
  // 2^-19 h).
  MeanPathVelocityFit = FitPathPolynomial;
  MeteorTrack t = BlankTrack(5);
  const float ra[5] = {24.0F - std::ldexp(1.0F, -11), 24.0F - std::ldexp(1.0F, -12), 0.0F,
                       std::ldexp(1.0F, -12), std::ldexp(1.0F, -11) - std::ldexp(1.0F, -22)};
  for (int k = 0; k < 5; ++k) {
    t.Time[k] = 10.0F + 0.0625F * static_cast<float>(k);
    t.Ra[k] = ra[k];
  }
  ASSERT_EQ(Compute(&t, 0), 1);
  EXPECT_EQ(t.MeanRa[2], 0.0F);
  for (int k = 0; k < 5; ++k) {
    EXPECT_LT(t.MeanRa[k], 24.0F) << k;
    EXPECT_NEAR(std::remainder(t.MeanRa[k] - ra[k], 24.0), 0.0, std::ldexp(1.0, -22)) << k;
  }
}

// ---------------------------------------------------------------------------
// Module state.

void* FailingAllocate(std::size_t /*bytes*/) { return nullptr; }

int allocationsLeft = 0;
void* AllocateThenFail(std::size_t bytes) { return allocationsLeft-- > 0 ? std::malloc(bytes) : nullptr; }

// The message goes to standard output; the death test reads standard error.
void ComputeWithFailingAllocation(AllocationHook allocate) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  ComputeMeanMeteorPathAllocate = allocate;
  MeteorTrack t = ExactTrack(MeteorMotion{}, 5);
  PlatePtr plate = NewClearedPlate();
  ComputeMeanMeteorPath(plate.get(), &t, 1);
}

TEST(MeanMeteorPathDeathTest, FailedAllocationEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ResetMeanMeteorPath();
  EXPECT_EXIT(ComputeWithFailingAllocation(FailingAllocate), testing::ExitedWithCode(255),
              "\nERROR: Could not allocate memory in ComputeMeanMeteorPath\\.\n$");
  allocationsLeft = 4;
  EXPECT_EXIT(ComputeWithFailingAllocation(AllocateThenFail), testing::ExitedWithCode(255),
              "\nERROR: Could not allocate memory in ComputeMeanMeteorPath\\.\n$");
}

TEST_F(MeanMeteorPath, LaterCallsAllocateNothing) {
  MeteorTrack t = ExactTrack(MeteorMotion{}, 10);
  ASSERT_EQ(Compute(&t), 1);
  ComputeMeanMeteorPathAllocate = FailingAllocate;
  MeteorTrack again = ExactTrack(MeteorMotion{}, 10);
  ASSERT_EQ(Compute(&again), 1);
  EXPECT_EQ(again.AngularVelocity, t.AngularVelocity);
}

TEST_F(MeanMeteorPath, PolynomialFitTakesTheVelocityFitsPlace) {
  // A track at constant speed: both fits give it exactly; the polynomial
  // fit's line through exact positions gives the same path.
  MeanPathVelocityFit = FitPathPolynomial;
  MeteorMotion m;
  MeteorTrack t = ExactTrack(m, 12);
  ASSERT_EQ(Compute(&t), 1);
  EXPECT_LT(LargestMeanError(t, m), 1e-4);
  EXPECT_NEAR(t.AngularVelocity, 25.0, 2e-4 * 25.0);
  ResetMeanMeteorPath();
  EXPECT_EQ(MeanPathVelocityFit, &FitPathVelocity);
}

}  // namespace
