// The frame analysis from end to end: the stars of the bright-star catalogue
// that a known camera sees are rendered into PAL frames with noise; a host
// routine thresholds each frame and hands it to ComputeLM; the reference
// star file that ComputeLM writes is read back by the reader, and the
// camera it describes is the known one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/charts/star_catalog.h"
#include "calibration/frame_analysis/frame_analysis.h"
#include "calibration/plate.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/refstar_read.h"
#include "support/star_field.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kWidth = 384;
constexpr int kHeight = 288;

// The rendering: a flat background with Gaussian noise, stars of Gaussian
// profile whose total flux (grey levels summed over the profile) is
// 10^(-0.4 (m - kZeroPoint)), placed by the textbook projection of the
// camera; the host takes a pixel kThreshold above the background as a star
// pixel.
constexpr int kBackground = 20;
constexpr double kNoiseSigma = 1.0;
constexpr double kPsfSigma = 0.8;
constexpr double kZeroPoint = 9.0;
constexpr int kThreshold = 6;

constexpr int kFrames = 5;
constexpr int kMinutesBetweenFrames = 4;

class FrameAnalysisEndToEndTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    // The known camera: unguided, calibrated for 2021-02-09 20:00:00 UT,
    // with the settings the reader would have left for the file's header.
    plate = SetUpAnalysedCamera(camera, kZeroPoint);

    home = std::filesystem::current_path();
    catalogue = ReadTestCatalog(TestDataPath("bright_stars.tyc"));
    std::filesystem::current_path(dir.path());
    // The converted catalogue has no colours, and the reader's colour fit
    // needs more than one; each star gets an arbitrary B-V from -0.2 to 1.2
    // (the rendering does not use it).
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      catalogue[i].colorIndex = 0.1F * static_cast<float>((i * 37) % 15) - 0.2F;
    }
    WriteFileBytes(dir.File(CatalogFileName), CatalogBytes(catalogue));
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    PalFrameTest::TearDown();
  }

  // About 130 stars of the catalogue per frame reach the threshold.
  CameraGeometry camera = AnalysedCamera();
  PlatePtr plate;
  std::vector<TestStar> catalogue;
  TempDir dir;
  std::filesystem::path home;
};

// The faintest star that the noise lets through, counted as the limiting
// magnitude counts matched stars: of the stars whose pixel lies in the
// frame, n leave a star pixel at their nearest pixel after thresholding;
// the answer is the magnitude of the n-th brightest of them.
float FaintestLetThrough(const std::vector<FrameStar>& stars,
                         const std::vector<std::uint8_t>& starPixels) {
  std::vector<float> inFrame;
  int through = 0;
  for (const FrameStar& s : stars) {
    const long x = std::lround(s.profile.x);
    const long y = std::lround(s.profile.y);
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
    inFrame.push_back(s.magnitude);
    if (starPixels[static_cast<std::size_t>(y * kWidth + x)] != 0) ++through;
  }
  std::sort(inFrame.begin(), inFrame.end());
  return through > 0 ? inFrame[static_cast<std::size_t>(through - 1)] : 0.0F;
}

TEST_F(FrameAnalysisEndToEndTest, WrittenFileRecoversTheCameraAndTheLimitFollowsTheNoise) {
  const std::string path = dir.File("analysed.ref");
  std::FILE* stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);

  std::vector<std::uint8_t> frame, starPixels;
  std::vector<std::uint16_t> hits(static_cast<std::size_t>(kWidth * kHeight), 0);
  std::vector<std::uint8_t> hitImage(hits.size(), 0);
  int projected = 0;
  int matchedInAll = 0;
  for (int k = 0; k < kFrames; ++k) {
    const int minutes = k * kMinutesBetweenFrames;
    ObservationDate = {9, 2, 2021};
    ObservationTime = {20, minutes, 0.0F};
    const std::vector<FrameStar> stars =
        CatalogStarsInFrame(catalogue, camera, kWidth, kHeight, minutes / 60.0, kZeroPoint, kPsfSigma);
    std::vector<RenderedStar> profiles;
    for (const FrameStar& s : stars) profiles.push_back(s.profile);
    const auto seed = 1000U + static_cast<unsigned>(k);
    RenderStarField(profiles, kWidth, kHeight, kBackground, kPsfSigma, kNoiseSigma, seed, frame);
    ThresholdFrame(frame, kBackground, kThreshold, starPixels);
    const float letThrough = FaintestLetThrough(stars, starPixels);

    const std::vector<int> rows(static_cast<std::size_t>(kHeight), k);
    int persistent = 0, detected = 0, matched = 0;
    float faintest = 0.0F, limit = 0.0F;
    float mean[6] = {};
    ComputeLM(plate.get(), k, rows.data(), starPixels.data(), hits.data(), hitImage.data(), &persistent,
              nullptr, &faintest, &projected, &detected, &matched, &limit, stream, 0.0F, 0.0F, 0.0F, 0.0F,
              &mean[0], &mean[1], &mean[2], &mean[3], &mean[4], &mean[5]);
    EXPECT_GT(matched, 60) << "frame " << k;
    EXPECT_NEAR(limit, letThrough, 0.3) << "frame " << k << ", " << matched << " matched";
    matchedInAll += matched;
  }
  std::fclose(stream);

  // Read back as the tool reads a file: every matched star is an entry.
  ResetSettingsForPalReading();
  const RefStarRead read = ReadRefStarText(path, ReadFileBytes(path));
  ASSERT_EQ(read.result, 1) << read.output;
  EXPECT_EQ(read.record->NumOfRefStars, matchedInAll);

  // The recovered camera at its reference instant, which is the first
  // frame's: within a tenth of a pixel's angle of the known one everywhere.
  ObservationDate = {9, 2, 2021};
  ObservationTime = {20, 0, 0.0F};
  double worst = 0.0;
  for (int y = 0; y < kHeight; y += 16) {
    for (int x = 0; x < kWidth; x += 16) {
      float ra = 0.0F, de = 0.0F;
      ComputeRaDe(read.record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
      const textbook::SkyPosition expected = CameraPixelToSky(camera, x, y);
      worst = std::max(worst,
                       textbook::SeparationDeg(ra * kPi / 12.0, de * kPi / 180.0, expected.ra, expected.de));
    }
  }
  EXPECT_LT(worst, 0.1 * camera.scaleDeg);
}

}  // namespace
