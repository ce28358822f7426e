#include "ephemeris/shower_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "support/case_name.h"
#include "support/plate_support.h"

// Geometry of every case: site 50N, local sidereal time 7.5666667 h (the
// observation at 0h UT with that sidereal time at 0h), the Geminid radiant
// (113.5, 32.3) on the meridian, diameter 5, 36 km/s, margins 10 and 5.
// Zenith attraction lifts the radiant from altitude 72.3 to 72.740868, so the
// apparent radiant is (113.5, 32.740868).  Meteor end points and expected
// values: tests/data/radiant_reference.py (python3-erfa 2.0.0.1: hd2ae, ae2hd,
// s2c, c2s, sepp, rz, rx; meteors placed on great circles by vector algebra;
// the end points rounded to float as the track holds them).

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRad = static_cast<float>(kPi / 180.0);

ShowerEntry Shower(const char* code, float raDeg, float deDeg, int diameter, int velocity, int range = 0) {
  ShowerEntry e{};
  std::snprintf(e.Code, sizeof e.Code, "%s", code);
  e.RadiantRa = raDeg * kRad;
  e.RadiantDe = deDeg * kRad;
  e.RadiantDiameter = diameter;
  e.Velocity = velocity;
  e.VelocityRange = range;
  return e;
}

ShowerEntry Geminids() { return Shower("GEM", 113.5F, 32.3F, 5, 36); }

struct Meteor {
  float raFirst, deFirst;  // hours, degrees
  float raLast, deLast;
  float angularVelocity;  // degrees per second
};

class ShowerAssignmentTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    EveningDateFlag = 0;
    PathAngleMarginDeg = 10;
    RadiantMarginDeg = 5;
    ObservationTime = {0, 0, 0.0F};
    plate->Latitude = 50.0F;
    plate->SiderealTime0h = 7.5666667F;
  }
  void TearDown() override { ResetSharedSettings(); }

  // Runs the assignment for a meteor of `points` points whose mean path runs
  // from the first to the last position; the middle points hold garbage that
  // the assignment must not read.
  void Assign(const Meteor& m, std::vector<ShowerEntry> showers, int points = 12) {
    std::memset(track.get(), 0x7F, sizeof(MeteorTrack));
    track->NumOfPoints = points;
    track->HeightOffset = 0.0F;
    track->AngularVelocity = m.angularVelocity;
    if (points >= 1 && points <= MaxMeteorPoints) {
      track->MeanRa[0] = m.raFirst;
      track->MeanDe[0] = m.deFirst;
      track->MeanRa[points - 1] = m.raLast;
      track->MeanDe[points - 1] = m.deLast;
    }
    AssignShower(track.get(), plate.get(), showers.data(), static_cast<int>(showers.size()));
  }

  std::string Code() const { return track->ShowerCode; }

  PlatePtr plate = NewClearedPlate();
  std::unique_ptr<MeteorTrack> track = std::make_unique<MeteorTrack>();
};

// Moving down towards the south horizon on a great circle 0.5 from the
// apparent radiant, from 25 to 35 degrees along it, at 6 deg/s.  Reference:
// first point at altitude 47.738, 25.00468 from the radiant; model height
// 0.48 x 36 + 79 - 7.274 + 20 x 10/6 = 122.39 km; expected 5.3150 deg/s.
constexpr Meteor kDownward{7.5971546F, 7.739788F, 7.5939928F, -2.260100F, 6.0F};

// A slow short meteor 1.0 to 1.5 degrees along a circle 0.3 from the
// radiant, at 1 deg/s.
constexpr Meteor kSlow{7.5901803F, 31.740368F, 7.5900505F, 31.240371F, 1.0F};

struct AssignedCase {
  std::string name;
  Meteor meteor;
  ShowerEntry shower;
  double distance, expected;  // RadiantDistance, ExpectedAngularVelocity
  float latitude = 50.0F, siderealTime = 7.5666667F;
};

class ShowerAssignmentAssignedTest : public ShowerAssignmentTest,
                                     public testing::WithParamInterface<AssignedCase> {};

TEST_P(ShowerAssignmentAssignedTest, MeteorGetsTheShower) {
  const AssignedCase& c = GetParam();
  plate->Latitude = c.latitude;
  plate->SiderealTime0h = c.siderealTime;
  Assign(c.meteor, {c.shower});
  EXPECT_STREQ(track->ShowerCode, c.shower.Code);
  EXPECT_NEAR(track->RadiantDistance, c.distance, 2e-4);
  EXPECT_NEAR(track->ExpectedAngularVelocity, c.expected, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(Meteors, ShowerAssignmentAssignedTest,
                         testing::Values(
                             // The downward meteor: 0.5 off, model height 122.39 km, 5.3150 deg/s.
                             AssignedCase{"OnTheBackwardExtension", kDownward, Geminids(), 0.500, 5.3150},
                             // 8 degrees off: the two turns carry the circle 1.37 degrees past the
                             // radiant (it moves 9.40), the offset 8 is below 1.5 x (2.5 + 9.40),
                             // and the velocity 6 lies within 5.4849 +- 3.0970.
                             AssignedCase{"CircleTurnedPastTheRadiant",
                                          {8.0539005F, 7.465126F, 8.0034981F, -2.506380F, 6.0F},
                                          Geminids(),
                                          8.000,
                                          5.4849},
                             // Slow and short: both ends within 2.5 + 5; the nearer is acos(cos 1
                             // cos 0.3) = 1.04403 degrees away; the expected velocity is 1.
                             AssignedCase{"SlowShortNearTheRadiant", kSlow, Geminids(), 1.04403, 1.0},
                             // A path along the equator going east has inclination 0, where the
                             // first point's argument is 0/0 unless taken as a1 - node.  Site 0N
                             // at sidereal time 0, radiant (0, 0.5) at 40 km/s: its apparent
                             // declination 0.490036 (reference script), the meteor from RA 25 to
                             // 35 degrees on the equator at 6 deg/s, expected 7.1770 deg/s.
                             AssignedCase{"EquatorialPathGoingEast",
                                          {25.0F / 15.0F, 0.0F, 35.0F / 15.0F, 0.0F, 6.0F},
                                          Shower("EQU", 0.0F, 0.5F, 5, 40),
                                          0.49004,
                                          7.1770,
                                          0.0F,
                                          0.0F}),
                         CaseName());

struct SporadicCase {
  std::string name;
  Meteor meteor;
};

class ShowerAssignmentSporadicTest : public ShowerAssignmentTest,
                                     public testing::WithParamInterface<SporadicCase> {};

TEST_P(ShowerAssignmentSporadicTest, FailingOneTestLeavesItSporadic) {
  Assign(GetParam().meteor, {Geminids()});
  EXPECT_EQ(Code(), "SPO");
  EXPECT_EQ(track->ExpectedAngularVelocity, 0.0F);
  EXPECT_EQ(track->RadiantDistance, 0.0F);
}

INSTANTIATE_TEST_SUITE_P(
    Meteors, ShowerAssignmentSporadicTest,
    testing::Values(
        // Towards the radiant, from 15 to 5 degrees at 15 deg/s: the radiant
        // lies ahead of the first point (l = +15).
        SporadicCase{"MovingTowardsTheRadiant", {7.6004716F, 17.739671F, 7.6041852F, 27.739539F, 15.0F}},
        // The downward meteor at 15 deg/s: expected 6.3459 +- 3.2692.
        SporadicCase{"TooFast",
                     {kDownward.raFirst, kDownward.deFirst, kDownward.raLast, kDownward.deLast, 15.0F}},
        // From 10 to 25 degrees: 15 degrees long, more than half of 10.01.
        SporadicCase{"LongerThanHalfItsDistance", {7.6022603F, 22.739608F, 7.5971546F, 7.739788F, 6.0F}},
        // 13 degrees off: the turned circle stays 3.60 degrees beyond the radiant.
        SporadicCase{"BeyondTheMargins", {8.3569101F, 7.015048F, 8.2754931F, -2.910383F, 6.0F}}),
    CaseName());

TEST_F(ShowerAssignmentTest, LaterShowerWinsTheShortTest) {
  Assign(kSlow, {Geminids(), Shower("XYZ", 113.5F, 32.3F, 5, 36)});
  EXPECT_EQ(Code(), "XYZ");
}

TEST_F(ShowerAssignmentTest, EqualScoresKeepTheFirstShowerAndBetterOnesReplaceIt) {
  // Same radiant: same score, the first stays.
  Assign(kDownward, {Geminids(), Shower("TWN", 113.5F, 32.3F, 5, 36)});
  EXPECT_EQ(Code(), "GEM");
  // A wider radiant lowers the offset's part of the score: 50 x 0.5 / (10 +
  // 9.3) instead of 50 x 0.5 / (2.5 + 9.3), and replaces it.
  Assign(kDownward, {Geminids(), Shower("WID", 113.5F, 32.3F, 20, 36)});
  EXPECT_EQ(Code(), "WID");
}

// The same meteor when the radiant is below the horizon: the sidereal time
// 12 hours later puts it at -7.7 degrees, still below after zenith attraction.
TEST_F(ShowerAssignmentTest, RadiantBelowTheHorizonIsNeverAssigned) {
  plate->SiderealTime0h = 19.5666667F;
  Assign(kSlow, {Geminids()});
  EXPECT_EQ(Code(), "SPO");
}

struct PointCountCase {
  std::string name;
  int points;
  std::string code;
};

class ShowerAssignmentPointCountTest : public ShowerAssignmentTest,
                                       public testing::WithParamInterface<PointCountCase> {};

TEST_P(ShowerAssignmentPointCountTest, CountOutsideTheTrackGivesSporadic) {
  Assign(kSlow, {Geminids()}, GetParam().points);
  EXPECT_EQ(Code(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Counts, ShowerAssignmentPointCountTest,
                         testing::Values(PointCountCase{"None", 0, "SPO"},
                                         PointCountCase{"Negative", -5, "SPO"},
                                         PointCountCase{"One", 1, "GEM"}, PointCountCase{"Full", 301, "GEM"},
                                         PointCountCase{"BeyondTheArray", 302, "SPO"}),
                         CaseName());

TEST_F(ShowerAssignmentTest, EmptyListGivesSporadic) {
  Assign(kSlow, {});
  EXPECT_EQ(Code(), "SPO");
  EXPECT_EQ(track->ExpectedAngularVelocity, 0.0F);
  EXPECT_EQ(track->RadiantDistance, 0.0F);
}

// After 12h UT with the evening flag the list and the sidereal time at 0h
// belong to the next day: at 20:00 UT the sidereal time is ST0h + 1.0027379 x
// 20 - 24.0657098 h.  With ST0h = 7.5666667 - 20.0547582 + 24.0657098 it is
// again 7.5666667 h; without the flag only whole days are taken off, 0.0657098
// h later.  A radiant (326.4, 32.3) setting in the west is then at apparent
// altitude 0.2086 and -0.0649 (reference script), and a slow meteor climbing
// from it gets the shower only in the first case.
TEST_F(ShowerAssignmentTest, EveningDateSubtractsOneDayOfSiderealTime) {
  ObservationTime = {20, 0, 0.0F};
  plate->SiderealTime0h = static_cast<float>(7.5666667 - 1.0027379096816837 * 20.0 + 24.065709832360412);
  const Meteor climbing{21.8489667F, 36.046153F, 21.8639667F, 36.512094F, 1.0F};
  EveningDateFlag = 1;
  Assign(climbing, {Shower("SET", 326.4F, 32.3F, 5, 36)});
  EXPECT_EQ(Code(), "SET");
  EveningDateFlag = 0;
  Assign(climbing, {Shower("SET", 326.4F, 32.3F, 5, 36)});
  EXPECT_EQ(Code(), "SPO");
}

// With a velocity range the expected angular velocity is the mean of the
// two ends and the tolerance half their difference; the ends are held within
// 12 to 71 km/s.  The shower keeps its 36 km/s, so the apparent radiant stays
// that of the downward meteor's case; the reference script gives W(v) for it
// at 6 deg/s: W(12) 1.9544, W(26) 3.9942, W(46) 6.5369, W(62) 8.3125,
// W(71) 9.2261 (W(72) would be 9.3241).
struct RangeCase {
  std::string name;
  int range;
  double wLow, wHigh;
};

class ShowerAssignmentRangeTest : public ShowerAssignmentTest,
                                  public testing::WithParamInterface<RangeCase> {};

TEST_P(ShowerAssignmentRangeTest, ExpectedIsTheMeanOverTheRange) {
  const RangeCase& c = GetParam();
  Assign(kDownward, {Shower("GEM", 113.5F, 32.3F, 5, 36, c.range)});
  EXPECT_EQ(Code(), "GEM");
  EXPECT_NEAR(track->ExpectedAngularVelocity, (c.wLow + c.wHigh) / 2.0, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ShowerAssignmentRangeTest,
                         testing::Values(RangeCase{"Ten", 10, 3.9942, 6.5369},
                                         RangeCase{"LowEndRaisedTo12", 26, 1.9544, 8.3125},
                                         RangeCase{"HighEndLoweredTo71", 36, 1.9544, 9.2261}),
                         CaseName());

// A range of 1 km/s around 36: tolerance |W(37) - W(35)|/2, about 0.13,
// while the meteor's 6 deg/s is 0.7 away from the expected 5.3: sporadic.
TEST_F(ShowerAssignmentTest, NarrowVelocityRangeRejectsAMismatch) {
  Assign(kDownward, {Shower("GEM", 113.5F, 32.3F, 5, 36, 1)});
  EXPECT_EQ(Code(), "SPO");
}

// The margin test alone.  A radiant exactly on the path's circle (b = 0)
// lies within any margin; off the circle, the two turns (about the middle
// of a 10 degree path by 10 degrees, then by 5) must pass it: reference
// script, radiant 25 degrees behind the first point, 8 degrees off: the
// circle passes it by 1.3672 degrees and moves it 9.4004; 13 off: it stays
// 3.6045 beyond.
struct MarginCase {
  std::string name;
  double bDeg, lDeg;
  bool within;
  double shiftDeg;  // negative: not checked
};

class RadiantMarginTest : public ShowerAssignmentTest, public testing::WithParamInterface<MarginCase> {};

TEST_P(RadiantMarginTest, TurnedCircleMustReachTheRadiant) {
  const MarginCase& c = GetParam();
  const double rad = kPi / 180.0;
  double shift = -1.0;
  EXPECT_EQ(RadiantWithinMargins(c.bDeg * rad, c.lDeg * rad, 10.0 * rad, 2.5 * rad, &shift), c.within);
  if (c.shiftDeg >= 0.0) {
    EXPECT_NEAR(shift / rad, c.shiftDeg, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets, RadiantMarginTest,
                         testing::Values(MarginCase{"OnTheCircle", 0.0, -30.0, true, -1.0},
                                         MarginCase{"EightDegreesOff", -8.0, -25.0, true, 9.4004},
                                         MarginCase{"EightDegreesOtherSide", 8.0, -25.0, true, 9.4004},
                                         MarginCase{"ThirteenDegreesOff", -13.0, -25.0, false, 9.4862}),
                         CaseName());

}  // namespace
