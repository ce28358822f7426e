// The calibration grid and the refit modes of InitRefStars.
#include "calibration/refstar_file/calibration_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "calibration/refstar_file/astrometric_calibration.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/refstar_camera.h"
#include "support/refstar_file.h"
#include "support/refstar_read.h"
#include "support/temp_dir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kWidth = 384;
constexpr int kHeight = 288;

struct SpacingCase {
  int fieldSizeDeg;
  int raMultiplier;
  int deDivisor;
  friend std::ostream& operator<<(std::ostream& out, const SpacingCase& c) {
    return out << "field " << c.fieldSizeDeg << " degrees";
  }
};

class Spacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, FollowsTheFieldSize) {
  const GridSpacing spacing = GridSpacingFor(GetParam().fieldSizeDeg);
  EXPECT_EQ(spacing.raMultiplier, GetParam().raMultiplier);
  EXPECT_EQ(spacing.deDivisor, GetParam().deDivisor);
}

INSTANTIATE_TEST_SUITE_P(Fields, Spacing,
                         testing::Values(SpacingCase{180, 1, 10}, SpacingCase{101, 1, 10},
                                         SpacingCase{100, 2, 5}, SpacingCase{51, 2, 5}, SpacingCase{50, 5, 2},
                                         SpacingCase{26, 5, 2}, SpacingCase{25, 10, 1}, SpacingCase{0, 10, 1},
                                         SpacingCase{NotSet, 10, 1}),
                         PrintedName());

struct RadiusCase {
  float residual;
  float scale;
  int radius;
  friend std::ostream& operator<<(std::ostream& out, const RadiusCase& c) {
    return out << "residual " << c.residual << " scale " << c.scale;
  }
};

class MarkRadius : public testing::TestWithParam<RadiusCase> {};

TEST_P(MarkRadius, GrowsWithTheResidual) {
  EXPECT_EQ(StarMarkRadius(GetParam().residual, GetParam().scale), GetParam().radius);
}

INSTANTIATE_TEST_SUITE_P(Residuals, MarkRadius,
                         testing::Values(RadiusCase{1.0F, 1.0F, 3},  // the residual equals the scale
                                         RadiusCase{3.0F, 1.0F, 7},  // 9, clamped
                                         RadiusCase{2.0F, 1.0F, 6}, RadiusCase{0.6F, 1.0F, 1},  // 1.8
                                         RadiusCase{0.67F, 1.0F, 2}, RadiusCase{0.0F, 1.0F, 1},
                                         RadiusCase{0.3F, 0.1F, 7},
                                         RadiusCase{1.0F, 0.0F, 1},  // no scale: not a finite quotient
                                         RadiusCase{0.0F, 0.0F, 1}, RadiusCase{NAN, 1.0F, 1},
                                         RadiusCase{INFINITY, 1.0F, 1}),
                         PrintedName());

class Grid : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 1;
    camera_.raHours = 0.013;  // the 0 h line crosses the frame
    camera_.deDeg = 20.0;
  }
  std::uint8_t Pixel(int x, int y) const { return image_[static_cast<std::size_t>(y * kWidth + x)]; }

  CameraGeometry camera_ = NarrowFieldCamera();
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(kWidth * kHeight, 7);
};

TEST_F(Grid, MarksFallWhereTheTextbookProjectionPutsTheLines) {
  PlatePtr record = MakeSyntheticCamera(camera_);
  ComputeFieldSizeDeg(record.get());
  ASSERT_EQ(FieldSizeDeg, CameraFieldSizeDeg(camera_, kWidth, kHeight));
  ASSERT_LE(FieldSizeDeg, 25);  // lines every 0.1 h and every degree
  DrawCalibrationGrid(record.get(), image_.data(), 1.0F, nullptr);

  // Scaled right ascension and declination of sample (i, j) by the textbook projection.
  auto scaled = [&](int i, int j, double* ra, double* de) {
    const textbook::SkyPosition sky = CameraPixelToSky(camera_, 2.0 * i, 2.0 * j);
    *ra = sky.ra * 12.0 / kPi * 10.0;
    *de = sky.de * 180.0 / kPi;
  };
  // Near a cell border the float arithmetic of the plate may fall either way.
  auto nearBorder = [](double v) { return std::fabs(v - std::round(v)) < 1e-4; };
  std::vector<int> expected(kWidth * kHeight, 0);  // 0 no mark, 1 mark, 2 either
  int zeroHourMarks = 0;
  for (int j = 1; j < kHeight / 2 - 1; ++j) {
    for (int i = 1; i < kWidth / 2 - 1; ++i) {
      double ra = 0, de = 0;
      scaled(i, j, &ra, &de);
      const int neighbours[2][4] = {{i, j - 1, 2 * i, 2 * j - 1}, {i - 1, j, 2 * i - 1, 2 * j}};
      for (const auto& n : neighbours) {
        double ra2 = 0, de2 = 0;
        scaled(n[0], n[1], &ra2, &de2);
        const bool mark = std::floor(ra) != std::floor(ra2) || std::floor(de) != std::floor(de2);
        const bool unsure = nearBorder(ra) || nearBorder(ra2) || nearBorder(de) || nearBorder(de2);
        expected[static_cast<std::size_t>(n[3] * kWidth + n[2])] = unsure ? 2 : (mark ? 1 : 0);
        if (mark && !unsure && std::fabs(ra - ra2) > 100.0) ++zeroHourMarks;
      }
    }
  }
  EXPECT_GT(zeroHourMarks, 100);  // the 0 h line runs the height of the frame
  int marks = 0, mismatches = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int e = expected[static_cast<std::size_t>(y * kWidth + x)];
      const std::uint8_t v = Pixel(x, y);
      ASSERT_TRUE(v == 0 || v == 255);
      if (v == 255) ++marks;
      if (e != 2 && v != (e == 1 ? 255 : 0)) ++mismatches;
      // Sample pixels and the outer sample rows and columns stay clear.
      if ((x % 2 == 0 && y % 2 == 0) || (x % 2 == 1 && y % 2 == 1) || x == 0 || y == 0 || x >= kWidth - 2 ||
          y >= kHeight - 2) {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(marks, 1000);
}

TEST_F(Grid, StarMarksAreClippedAtTheFrameBorder) {
  PlatePtr record = MakeSyntheticCamera(camera_);
  FieldSizeDeg = 10;
  DrawCalibrationGrid(record.get(), image_.data(), 1.0F, nullptr);
  const std::vector<std::uint8_t> gridOnly = image_;

  // Stars in two corners, with residuals for radius 4 and radius 7.
  record->RefStars[0].X = 1.5F;
  record->RefStars[0].Y = 0.7F;
  record->RefStars[1].X = 383.9F;
  record->RefStars[1].Y = 287.2F;
  record->NumOfRefStars = 2;
  const float residuals[2] = {1.5F, 5.0F};
  DrawCalibrationGrid(record.get(), image_.data(), 1.0F, residuals);

  // Independently: the diamonds |dx| + |dy| <= radius - 1 about (1, 0) and
  // (383, 287), cut at the border, over the grid.
  std::vector<std::uint8_t> expected = gridOnly;
  const int stars[2][3] = {{1, 0, 4}, {383, 287, 7}};
  for (const auto& s : stars) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (std::abs(x - s[0]) + std::abs(y - s[1]) <= s[2] - 1) expected[static_cast<std::size_t>(y * kWidth + x)] = 255;
      }
    }
  }
  EXPECT_EQ(image_, expected);
}

// Reading and refit calls on a file of the synthetic camera with one star
// displaced by 3' from where the camera sees it.
class RefitModes : public PalReadingTest {
 protected:
  void SetUp() override {
    PalReadingTest::SetUp();
    content_.stars = CameraStars(camera_, 100, PhotometricLadder{});
    content_.stars.push_back(DisplacedStar(camera_, 250.0, 101.0, 3.0));
    WriteFileBytes(path_, RefStarFileText(content_));
    std::strcpy(RefStarFileName, path_.c_str());
  }
  int Call(PlateSolution* record, std::uint8_t* image, int mode) {
    CaptureStdout();
    const int result = InitRefStars(record, image, mode);
    output_ = GetCapturedStdout();
    return result;
  }
  std::uint8_t Pixel(int x, int y) const { return image_[static_cast<std::size_t>(y * kWidth + x)]; }

  CameraGeometry camera_ = NarrowFieldCamera();
  RefStarFileContent content_;
  TempDir dir_;
  std::string path_ = dir_.File("camera.ref");
  std::string output_;
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(kWidth * kHeight, 7);
};

TEST_F(RefitModes, ModeZeroReportsAsReadingAndDrawsTheGrid) {
  PlatePtr plain = NewClearedPlate();
  ASSERT_EQ(Call(plain.get(), nullptr, -2), 1);
  const std::string report = output_;

  OperationMode = 0;
  PlatePtr record = NewClearedPlate();
  ASSERT_EQ(Call(record.get(), image_.data(), 0), 1);
  EXPECT_EQ(output_, report);
  EXPECT_EQ(OperationMode, 0);
  for (const std::uint8_t v : image_) ASSERT_TRUE(v == 0 || v == 255);

  // The displaced star's residual of 3' against an OcRms of about
  // 3 / sqrt(101) gives radius 7: pixels at distance 1 and 5 (odd x and y,
  // where no grid mark can fall) are set, one at distance 7 is not.
  EXPECT_NEAR(OcRms, 3.0 / std::sqrt(101.0), 0.02);
  EXPECT_EQ(Pixel(251, 101), 255);
  EXPECT_EQ(Pixel(255, 101), 255);
  EXPECT_EQ(Pixel(251, 95), 0);
  // The exact stars (even x, odd y) get radius floor(3 r / OcRms).
  for (int i = 0; i < 100; ++i) {
    const RefStar& star = record->RefStars[i];
    const int x = static_cast<int>(star.X), y = static_cast<int>(star.Y);
    if (y % 2 == 0 || std::abs(x - 250) + std::abs(y - 101) < 12) continue;
    const int radius = std::clamp(static_cast<int>(std::floor(OcResiduals[i] * 3.0 / OcRms)), 1, 7);
    EXPECT_EQ(Pixel(x + 1, y), radius >= 2 ? 255 : 0) << "star " << i + 1;
  }
}

TEST_F(RefitModes, ModeOneRefitsSilently) {
  PlatePtr record = NewClearedPlate();
  ASSERT_EQ(Call(record.get(), nullptr, -2), 1);
  const float readOcRms = OcRms;
  const float centerRa = record->CenterRa;
  FieldSizeDeg = -5;
  OcRms = 42.0F;
  OperationMode = 0;
  const std::vector<std::uint8_t> untouched = image_;

  EXPECT_EQ(Call(record.get(), image_.data(), 1), 1);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(image_, untouched);
  EXPECT_EQ(FieldSizeDeg, 10);
  EXPECT_FLOAT_EQ(OcRms, readOcRms);
  EXPECT_FLOAT_EQ(record->CenterRa, centerRa);
  EXPECT_NEAR(OcResiduals[100], 3.0, 0.01);
  EXPECT_EQ(OperationMode, 0);
}

TEST_F(RefitModes, ModeTwoScalesTheMarksByTheEarlierOcRms) {
  PlatePtr record = NewClearedPlate();
  ASSERT_EQ(Call(record.get(), nullptr, -2), 1);
  const float readOcRms = OcRms;

  // With the scale of the reading call the displaced star gets radius 7.
  EXPECT_EQ(Call(record.get(), image_.data(), 2), 1);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(Pixel(255, 101), 255);

  // A large earlier OcRms makes every mark a single pixel; the new OcRms is
  // that of this call.
  OcRms = 100.0F;
  EXPECT_EQ(Call(record.get(), image_.data(), 2), 1);
  EXPECT_EQ(Pixel(250, 101), 255);
  EXPECT_EQ(Pixel(251, 101), 0);
  EXPECT_FLOAT_EQ(OcRms, readOcRms);

  // Before any reading call OcRms is 0: every star gets radius 1.
  OcRms = 0.0F;
  EXPECT_EQ(Call(record.get(), image_.data(), 2), 1);
  EXPECT_EQ(Pixel(251, 101), 0);
}

TEST_F(RefitModes, RefitOfAnEmptyRecordIsRefused) {
  PlatePtr record = NewClearedPlate();  // never read: order 0
  EXPECT_EQ(Call(record.get(), image_.data(), 1), 0);
  EXPECT_EQ(output_, "\nERROR: No calibrated reference stars to refit in InitRefStars.\n");
  EXPECT_EQ(record->PlateConstants, nullptr);
}

}  // namespace
