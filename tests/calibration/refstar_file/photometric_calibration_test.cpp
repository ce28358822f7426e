#include "calibration/refstar_file/photometric_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "support/case_name.h"
#include "support/plate_support.h"
#include "support/refstar_camera.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

TEST(FitLine, TextbookRegression) {
  // x = 1..5, y = 2 4 5 4 5: mean x 3, mean y 4, Sxy = 6, Sxx = 10 by hand,
  // so slope 0.6 and intercept 4 - 0.6 * 3 = 2.2.
  const float x[] = {1, 2, 3, 4, 5};
  const float y[] = {2, 4, 5, 4, 5};
  float slope = 0.0F, intercept = 0.0F;
  FitLine(5, x, y, &slope, &intercept);
  EXPECT_FLOAT_EQ(slope, 0.6F);
  EXPECT_FLOAT_EQ(intercept, 2.2F);
}

TEST(FitLine, PointsOnALineGiveItBack) {
  const float x[] = {-1.5F, 0.25F, 3.0F};
  const float y[] = {-2.5F, 1.0F, 6.5F};  // y = 2x + 0.5
  float slope = 0.0F, intercept = 0.0F;
  FitLine(3, x, y, &slope, &intercept);
  EXPECT_FLOAT_EQ(slope, 2.0F);
  EXPECT_FLOAT_EQ(intercept, 0.5F);
}

TEST(FitLine, WithoutTwoDistinctXTheLineIsNotANumber) {
  // Three equal x of 0.1 leave a rounding residue in n Sxx - Sx Sx; the
  // line must still come out undefined rather than steep and finite.
  const float x[] = {0.1F, 0.1F, 0.1F};
  const float y[] = {1.0F, 2.0F, 3.5F};
  float slope = 0.0F, intercept = 0.0F;
  FitLine(3, x, y, &slope, &intercept);
  EXPECT_TRUE(std::isnan(slope));
  EXPECT_TRUE(std::isnan(intercept));
  FitLine(0, x, y, &slope, &intercept);
  EXPECT_TRUE(std::isnan(slope));
  EXPECT_TRUE(std::isnan(intercept));
}

struct GammaCase {
  float gamma;
  int entry15;  // 15^(1/gamma) truncated, by hand: 15, sqrt(15) = 3.87, 15^2.5 = 871.4
  friend std::ostream& operator<<(std::ostream& out, const GammaCase& c) {
    return out << "gamma " << c.gamma;
  }
};

class GammaTableEntry : public testing::TestWithParam<GammaCase> {};

TEST_P(GammaTableEntry, FifteenIsRaisedToOneOverGamma) {
  BuildGammaTable(GetParam().gamma);
  EXPECT_EQ(GammaTable[15], GetParam().entry15);
  EXPECT_EQ(GammaTable[0], 0);
  EXPECT_EQ(GammaTable[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Gammas, GammaTableEntry,
                         testing::Values(GammaCase{1.0F, 15}, GammaCase{2.0F, 3}, GammaCase{0.4F, 871}),
                         PrintedName());

TEST(BuildGammaTable, GammaOneIsTheIdentity) {
  BuildGammaTable(1.0F);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(GammaTable[v], v);
}

TEST(MagnitudeBin, BinsOfATenthClampedToTheTable) {
  EXPECT_EQ(MagnitudeBin(12.0), 199);  // 220 clamped
  EXPECT_EQ(MagnitudeBin(-5.0), 50);
  EXPECT_EQ(MagnitudeBin(0.0), 100);
  EXPECT_EQ(MagnitudeBin(0.04), 100);
  EXPECT_EQ(MagnitudeBin(0.06), 101);
  EXPECT_EQ(MagnitudeBin(-20.0), 0);
  EXPECT_EQ(MagnitudeBin(std::nan("")), 0);
  EXPECT_EQ(MagnitudeBin(INFINITY), 0);
  // Single-precision arithmetic: 102 x 0.1F - 10 is 0.2 within a few float steps.
  EXPECT_NEAR(BinMagnitude(102), 0.2, 1e-6);
  EXPECT_NEAR(BinMagnitude(199), 9.9, 1e-6);
}

MagnitudeBins EmptyBins() {
  MagnitudeBins bins;
  std::memset(&bins, 0, sizeof bins);
  return bins;
}

TEST(FaintTenthMagnitude, OneBinBrighterThanWhereTheFaintestTenthIsReached) {
  MagnitudeBins bins = EmptyBins();
  bins.count[150] = 3;  // magnitude 5.0
  bins.count[160] = 4;  // 6.0
  bins.count[170] = 3;  // 7.0
  // 30 stars: a tenth is 3; bin 170 alone holds 3, so one bin brighter is 169.
  bins.count[120] = 20;
  EXPECT_FLOAT_EQ(FaintTenthMagnitude(bins, 30), 6.9F);
  // 40 stars: a tenth is 4; 3 + 4 reach it at bin 160.
  EXPECT_FLOAT_EQ(FaintTenthMagnitude(bins, 40), 5.9F);
  // Fewer than 10 stars: nothing to count, 9.9.
  EXPECT_FLOAT_EQ(FaintTenthMagnitude(bins, 9), 9.9F);
}

TEST(PrepareUsableBins, FaintestFifthOfTheRangeIsLeftOut) {
  MagnitudeBins bins = EmptyBins();
  for (int k : {70, 90, 110}) {
    bins.count[k] = 2;
    bins.sumLog[k] = 7.0;
  }
  const BinRange range = PrepareUsableBins(&bins, 50);
  EXPECT_EQ(range.lo, 70);
  EXPECT_EQ(range.hi, 110);
  EXPECT_EQ(range.top, 102);  // 110 - 40 / 5
  EXPECT_DOUBLE_EQ(bins.sumLog[90], 3.5);
}

TEST(PrepareUsableBins, ABinNeedsMoreThanAHundredthOfTheStars) {
  MagnitudeBins bins = EmptyBins();
  bins.count[0] = 5;  // bin 0 is never usable
  bins.count[80] = 1;
  bins.count[81] = 2;
  bins.count[82] = 2;
  bins.sumLog[81] = 4.0;
  // 150 stars: 150 / 100 = 1, so a bin needs 2.
  const BinRange range = PrepareUsableBins(&bins, 150);
  EXPECT_EQ(range.lo, 81);
  EXPECT_EQ(range.hi, 82);
  EXPECT_DOUBLE_EQ(bins.sumLog[81], 2.0);
  // With no usable bin the range is empty.
  MagnitudeBins none = EmptyBins();
  none.count[80] = 1;
  const BinRange empty = PrepareUsableBins(&none, 150);
  EXPECT_EQ(empty.lo, 200);
  EXPECT_EQ(empty.hi, 0);
}

// A record holding the ladder's stars.
PlatePtr LadderRecord(const PhotometricLadder& ladder) {
  PlatePtr record = NewClearedPlate();
  const std::vector<RefStarFileEntry> stars = LadderStars(ladder);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    RefStar& star = record->RefStars[i];
    star.Magnitude = static_cast<float>(stars[i].magnitude);
    star.ColorIndex = static_cast<float>(stars[i].colorIndex);
    star.PixelSum = static_cast<std::int32_t>(stars[i].pixelSum.value_or(0));
  }
  record->NumOfRefStars = static_cast<std::int32_t>(stars.size());
  return record;
}

class Photometry : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    std::strcpy(RefStarFileName, "camera.ref");
  }
  // Runs the calibration; returns its result and keeps the printed text.
  int Calibrate(PlateSolution* record) {
    CaptureStdout();
    const int result = CalibratePhotometry(record, x_.data(), y_.data(), &faintTenth_);
    output_ = GetCapturedStdout();
    return result;
  }

  std::vector<float> x_ = std::vector<float>(MaxRefStars);
  std::vector<float> y_ = std::vector<float>(MaxRefStars);
  float faintTenth_ = 0.0F;
  std::string output_;
};

constexpr const char* kTooFew =
    "\nERROR: Reference star file 'camera.ref' contains too few brightness measurements!\n";

TEST_F(Photometry, LadderGivesItsEquationsBack) {
  const PhotometricLadder ladder;  // offset 4.0, pixel sums 2^0 .. 2^20, pairs at 2, 5, 8, 11, 14
  PlatePtr record = LadderRecord(ladder);
  GammaCorrection = 2.0F;
  ASSERT_EQ(Calibrate(record.get()), 1);
  EXPECT_EQ(output_, "");
  EXPECT_NEAR(record->PhotometricSlope, PhotometricLadder::Slope(), 1e-5);
  EXPECT_NEAR(record->PhotometricOffset, 4.0, 1e-5);
  EXPECT_NEAR(record->ColorIndexSlope, PhotometricLadder::ColorSlope, 1e-5);
  EXPECT_NEAR(record->ColorIndexOffset, PhotometricLadder::ColorOffset, 1e-5);
  EXPECT_FLOAT_EQ(record->MaxRefStarMagnitude, 4.0F);
  EXPECT_EQ(GammaTable[15], 3);
  // 31 measured stars, a tenth is 3: magnitude 4.0 holds 1, 3.9 holds 1,
  // 3.8 holds 3 (a star and a pair); one bin brighter is 3.7.
  EXPECT_FLOAT_EQ(faintTenth_, 3.7F);
}

TEST_F(Photometry, UnmeasuredStarsAreLeftOut) {
  PlatePtr record = LadderRecord(PhotometricLadder{});
  const std::int32_t n = record->NumOfRefStars;
  for (std::int32_t i = n; i < n + 40; ++i) {
    record->RefStars[i] = RefStar{};
    record->RefStars[i].Magnitude = 1.0F;  // would bend the fit if it took part
    record->RefStars[i].ColorIndex = 1.5F;
  }
  record->NumOfRefStars = n + 40;
  ASSERT_EQ(Calibrate(record.get()), 1);
  EXPECT_NEAR(record->PhotometricOffset, 4.0, 1e-5);
  EXPECT_NEAR(record->ColorIndexSlope, 0.5, 1e-5);
}

TEST_F(Photometry, MaximumMagnitudeIsZeroWhenAllStarsAreBrighter) {
  PhotometricLadder ladder;
  ladder.offset = -3.3;
  ladder.last = 16;
  ladder.pairSteps = {5, 8, 11};
  PlatePtr record = LadderRecord(ladder);
  ASSERT_EQ(Calibrate(record.get()), 1);
  EXPECT_EQ(record->MaxRefStarMagnitude, 0.0F);
  EXPECT_NEAR(record->PhotometricOffset, -3.3, 1e-5);
}

struct PointCountCase {
  int last;                 // ladder stars 2^0 .. 2^last
  std::vector<int> pairs;   // pair steps
  int result;
  friend std::ostream& operator<<(std::ostream& out, const PointCountCase& c) {
    return out << "ladder to " << c.last << " pair at " << c.pairs.front();
  }
};

class FinalFitPoints : public testing::TestWithParam<PointCountCase> {};

TEST_P(FinalFitPoints, FiveAreNeeded) {
  // Corrected magnitudes by pixel-sum exponent j: the stars 0..last, and
  // j + 1, j - 1 of each pair.  The last fit takes the bins from the
  // brightest down to hi - (hi - lo) / 5.
  //   last 3, pair 4: j = 0 1 2 3 (3) 5; range 0..5, top at j = 1: 4 points.
  //   last 3, pair 5: j = 0 1 2 3 4 6;   range 0..6, top at j = 1: 5 points.
  ResetSharedSettings();
  std::strcpy(RefStarFileName, "camera.ref");
  PhotometricLadder ladder;
  ladder.last = GetParam().last;
  ladder.pairSteps = GetParam().pairs;
  PlatePtr record = LadderRecord(ladder);
  std::vector<float> x(MaxRefStars), y(MaxRefStars);
  float faintTenth = 0.0F;
  CaptureStdout();
  EXPECT_EQ(CalibratePhotometry(record.get(), x.data(), y.data(), &faintTenth), GetParam().result);
  EXPECT_EQ(GetCapturedStdout(), GetParam().result == 1 ? "" : kTooFew);
}

INSTANTIATE_TEST_SUITE_P(Cases, FinalFitPoints,
                         testing::Values(PointCountCase{3, {4}, 0}, PointCountCase{3, {5}, 1}),
                         PrintedName());

TEST_F(Photometry, EqualColourIndicesFailWithTooFewMeasurements) {
  PhotometricLadder ladder;
  ladder.pairSteps = {};
  PlatePtr record = LadderRecord(ladder);
  EXPECT_EQ(Calibrate(record.get()), 0);
  EXPECT_EQ(output_, kTooFew);
  EXPECT_TRUE(std::isnan(record->ColorIndexSlope));
  EXPECT_TRUE(std::isnan(record->PhotometricSlope));  // the last fit had no point
  EXPECT_EQ(GammaTable[15], 15);                      // built all the same
}

TEST_F(Photometry, NoMeasuredStarFailsWithTooFewMeasurements) {
  PlatePtr record = LadderRecord(PhotometricLadder{});
  for (std::int32_t i = 0; i < record->NumOfRefStars; ++i) record->RefStars[i].PixelSum = 0;
  EXPECT_EQ(Calibrate(record.get()), 0);
  EXPECT_EQ(output_, kTooFew);
}

TEST(NominalLimitingMagnitude, NeverFainterThanTheFaintTenth) {
  // -2.5 log10(15) + 8.0 = 5.0597 by hand.
  BuildGammaTable(1.0F);
  EXPECT_NEAR(NominalLimitingMagnitude(-2.5F, 8.0F, 4.0F), 5.0597, 1e-4);
  EXPECT_FLOAT_EQ(NominalLimitingMagnitude(-2.5F, 8.0F, 6.2F), 6.2F);
  // Gamma 0.4: -2.5 log10(871) + 8.0 = 0.6500.
  BuildGammaTable(0.4F);
  EXPECT_NEAR(NominalLimitingMagnitude(-2.5F, 8.0F, -1.0F), 0.6500, 1e-4);
  BuildGammaTable(1.0F);
}

}  // namespace
