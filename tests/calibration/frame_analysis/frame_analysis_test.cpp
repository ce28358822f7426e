// ComputeLM over small catalogues whose stars the synthetic wide-field
// camera sees on whole pixels, with star pixels placed by hand.
#include "calibration/frame_analysis/frame_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "calibration/charts/star_catalog.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kWidth = 384;
constexpr int kHeight = 288;
// Star pixel value of a detection: magnitude -2.5 log10(50) + 10 = 5.75.
constexpr std::uint8_t kStarPixel = 50;

CameraGeometry Camera() { return WideFieldCamera(1); }

// Everything ComputeLM gives back for one frame.
struct FrameResult {
  int persistent = -1;
  float faintest = -1.0F;
  int projected = -1;
  int detected = -1;
  int matched = -1;
  float limitingMagnitude = -1.0F;
  float meanDx = -1.0F, meanDy = -1.0F, meanDRa = -1.0F, meanDDe = -1.0F;
  float meanDistance = -1.0F, meanOffsetDistance = -1.0F;
};

class ComputeLMTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 1;  // guided: the sky stands still in the frame
    PalMode = 1;
    FieldSizeDeg = CameraFieldSizeDeg(Camera(), kWidth, kHeight);
    OcRms = 1.0F;  // match radius sqrt(2) pixels
    NoiseLevel = 10.0F;
    MaxStarDiameter = 5.0F;
    MinStarDiameter = 1.0F;
    for (int v = 0; v < 256; ++v) GammaTable[v] = v;
    plate = MakeSyntheticCamera(Camera());
    plate->PhotometricSlope = -2.5F;
    plate->PhotometricOffset = 10.0F;
    plate->MaxRefStarMagnitude = 6.0F;
    plate->NominalLimMagnitude = 5.0F;
    home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    stream = std::fopen(dir.File("written.ref").c_str(), "w");
    ASSERT_NE(stream, nullptr);
    const auto pixels = static_cast<std::size_t>(kWidth * kHeight);
    starPixels.assign(pixels, 0);
    hits.assign(pixels, 0);
    hitImage.assign(pixels, 0);
  }
  void TearDown() override {
    if (stream != nullptr) std::fclose(stream);
    std::filesystem::current_path(home);
    PalFrameTest::TearDown();
  }

  // A catalogue star that the camera sees at pixel (x, y).
  static TestStar StarAt(double x, double y, float magnitude) {
    const textbook::SkyPosition sky = CameraPixelToSky(Camera(), x, y);
    return {magnitude, static_cast<float>(sky.ra * 12.0 / kPi), static_cast<float>(sky.de * 180.0 / kPi),
            0.5F};
  }
  void WriteCatalog(const std::vector<TestStar>& stars) const {
    WriteFileBytes(dir.File(CatalogFileName), CatalogBytes(stars));
  }

  // Pixel positions of a grid of `n` stars 40 pixels apart.
  static std::pair<int, int> GridPixel(int i) { return {30 + 40 * (i % 8), 30 + 40 * (i / 8)}; }

  // A catalogue of `n` grid stars of magnitudes 0.5, 0.6, ...
  void WriteGridCatalog(int n) const {
    std::vector<TestStar> stars;
    for (int i = 0; i < n; ++i) {
      const auto [x, y] = GridPixel(i);
      stars.push_back(StarAt(x, y, 0.5F + 0.1F * static_cast<float>(i)));
    }
    WriteCatalog(stars);
  }

  // Star pixels on the grid stars `which`, moved by (dx, dy) pixels.
  void DetectGridStars(const std::vector<int>& which, int dx = 0, int dy = 0) {
    for (const int i : which) {
      const auto [x, y] = GridPixel(i);
      starPixels[static_cast<std::size_t>((y + dy) * kWidth + x + dx)] = kStarPixel;
    }
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
  }

  FrameResult Analyse(int projectedCount = 0) {
    FrameResult r;
    r.projected = projectedCount;
    const std::vector<int> rows(static_cast<std::size_t>(kHeight), frame);
    ComputeLM(plate.get(), frame, rows.data(), starPixels.data(), hits.data(), hitImage.data(),
              &r.persistent, nullptr, &r.faintest, &r.projected, &r.detected, &r.matched,
              &r.limitingMagnitude, stream, 0.0F, 0.0F, 0.0F, 0.0F, &r.meanDx, &r.meanDy, &r.meanDRa,
              &r.meanDDe, &r.meanDistance, &r.meanOffsetDistance);
    ++frame;
    markers = starPixels;
    std::fill(starPixels.begin(), starPixels.end(), 0);
    return r;
  }

  // Lines of the written file that begin with `prefix`.
  std::vector<std::string> WrittenLines(const std::string& prefix) const {
    std::fflush(stream);
    std::vector<std::string> lines;
    const std::string text = ReadFileBytes(dir.File("written.ref"));
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  PlatePtr plate;
  TempDir dir;
  std::filesystem::path home;
  std::FILE* stream = nullptr;
  int frame = 100;
  std::vector<std::uint8_t> starPixels;
  std::vector<std::uint8_t> markers;  // the star pixel image as the last call left it
  std::vector<std::uint16_t> hits;
  std::vector<std::uint8_t> hitImage;
};

TEST_F(ComputeLMTest, EntriesAreNumberedAcrossCallsAndWrittenOnlyForEnoughPairs) {
  WriteGridCatalog(12);
  DetectGridStars(Range(0, 6));
  FrameResult r = Analyse();
  EXPECT_EQ(r.projected, 12);
  EXPECT_FLOAT_EQ(r.faintest, 1.6F);
  EXPECT_EQ(r.detected, 6);
  EXPECT_EQ(r.matched, 6);
  EXPECT_FLOAT_EQ(r.limitingMagnitude, 1.0F);  // the sixth brightest

  // Three pairs and a limiting magnitude of 0.7: nothing written.
  DetectGridStars(Range(0, 3));
  r = Analyse();
  EXPECT_EQ(r.matched, 3);
  EXPECT_FLOAT_EQ(r.limitingMagnitude, 0.7F);

  // Four pairs on the faintest stars: no match among the four brightest,
  // limiting magnitude 0, nothing written.
  DetectGridStars(Range(8, 12));
  r = Analyse();
  EXPECT_EQ(r.matched, 4);
  EXPECT_FLOAT_EQ(r.limitingMagnitude, 0.0F);

  // Five pairs: entries 7 to 11.
  DetectGridStars(Range(0, 5));
  r = Analyse();
  EXPECT_EQ(r.matched, 5);

  EXPECT_EQ(WrittenLines("SiteCode").size(), 1U);
  const std::vector<std::string> entries = WrittenLines("RefStar");
  ASSERT_EQ(entries.size(), 11U);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].rfind("RefStar" + std::to_string(i + 1) + " ", 0), 0U) << entries[i];
  }
  // Entry 7 is the brightest star of the fourth frame, at its pixel; its RA
  // is cut to four decimals (by the time shift, here of no frames).
  char expected[100];
  const auto [x, y] = GridPixel(0);
  const TestStar star = StarAt(x, y, 0.5F);
  std::snprintf(expected, sizeof expected, "RefStar7  0.5  0.5        50 %8.4f %8.4f %6.2f %6.2f",
                std::floor(static_cast<double>(star.raHours) * 10000.0) * 0.0001,
                static_cast<double>(star.deDeg), static_cast<double>(x), static_cast<double>(y));
  EXPECT_EQ(entries[6], expected);
}

TEST_F(ComputeLMTest, MeansFromTheFourthWellPopulatedCall) {
  // 30 grid stars, each detected one pixel to the right: 30 near pairs.
  // The calls with 20 pairs in between do not count.
  WriteGridCatalog(30);
  // Textbook means, arc minutes: the detection's position against the
  // catalogue's, whose RA the time shift cuts to four decimals of an hour.
  double dRa = 0.0, dDe = 0.0;
  for (int i = 0; i < 30; ++i) {
    const auto [x, y] = GridPixel(i);
    const TestStar star = StarAt(x, y, 1.0F);
    const double starRa = std::floor(static_cast<double>(star.raHours) * 10000.0) * 0.0001;
    const textbook::SkyPosition detection = CameraPixelToSky(Camera(), x + 1, y);
    dRa += (detection.ra * 12.0 / kPi - starRa) * 15.0 * 60.0 / 30.0;
    dDe += (detection.de * 180.0 / kPi - star.deDeg) * 60.0 / 30.0;
  }
  const std::vector<int> counts = {30, 20, 30, 30, 20, 30, 20};
  for (std::size_t call = 0; call < counts.size(); ++call) {
    DetectGridStars(Range(0, counts[call]), 1, 0);
    const FrameResult r = Analyse();
    ASSERT_EQ(r.matched, counts[call]);
    if (call == 5) {
      // The fourth call with more than 25 near pairs.
      EXPECT_NEAR(r.meanDx, 1.0F, 1e-6);
      EXPECT_NEAR(r.meanDy, 0.0F, 1e-6);
      EXPECT_NEAR(r.meanDistance, 1.0F, 1e-6);
      EXPECT_NEAR(r.meanOffsetDistance, 1.0F, 1e-6);
      EXPECT_NEAR(r.meanDRa, dRa, 0.01);
      EXPECT_NEAR(r.meanDDe, dDe, 0.01);
    } else {
      EXPECT_EQ(r.meanDx, 0.0F) << call;
      EXPECT_EQ(r.meanDy, 0.0F) << call;
      EXPECT_EQ(r.meanDRa, 0.0F) << call;
      EXPECT_EQ(r.meanDDe, 0.0F) << call;
      EXPECT_EQ(r.meanDistance, 0.0F) << call;
      EXPECT_EQ(r.meanOffsetDistance, 0.0F) << call;
    }
  }
}

TEST_F(ComputeLMTest, AHotPixelBecomesPersistentAndIsReportedFromCall60) {
  WriteGridCatalog(1);
  for (int call = 1; call <= 61; ++call) {
    starPixels[static_cast<std::size_t>(250 * kWidth + 300)] = kStarPixel;
    const FrameResult r = Analyse();
    // Its counter reaches `call`; the threshold is 3 up to call 15, then
    // call / 4: persistent from call 4 on.
    const bool persistent = call >= 4;
    EXPECT_EQ(r.detected, persistent ? 0 : 1) << call;
    EXPECT_EQ(r.persistent, persistent && call >= 60 ? 1 : 0) << call;
    // An unmatched detection gets a grey cross (half-size 1), a persistent
    // one nothing.
    EXPECT_EQ(markers[static_cast<std::size_t>(250 * kWidth + 300)], persistent ? 0 : 64) << call;
    if (call == 1) {
      // Counter 1 of threshold 3.
      EXPECT_EQ(hitImage[static_cast<std::size_t>(250 * kWidth + 300)], 85);
    }
  }
  EXPECT_EQ(hits[static_cast<std::size_t>(250 * kWidth + 300)], 61);
}

TEST_F(ComputeLMTest, WithoutACatalogueNothingIsProjectedEvenAfterAStaleCount) {
  // The caller's count of an earlier list must not bring that list back.
  DetectGridStars(Range(0, 3));
  const FrameResult r = Analyse(7);
  EXPECT_EQ(r.projected, 0);
  EXPECT_EQ(r.faintest, 0.0F);
  EXPECT_EQ(r.matched, 0);
  EXPECT_EQ(r.detected, 3);
  EXPECT_EQ(r.limitingMagnitude, 0.0F);
  EXPECT_EQ(WrittenLines("SiteCode").size(), 1U);
  EXPECT_TRUE(WrittenLines("RefStar").empty());
}

TEST_F(ComputeLMTest, NoiseLevelFollowsTheUnmatchedDetections) {
  // 60 unmatched detections against a target of 40: ratio 1.5, up by 1.0.
  NoiseReferenceCount = 100000;
  for (int i = 0; i < 60; ++i) {
    starPixels[static_cast<std::size_t>((20 + 4 * (i / 20)) * kWidth + 20 + 4 * (i % 20))] = kStarPixel;
  }
  Analyse();
  EXPECT_FLOAT_EQ(NoiseLevel, 11.0F);
  // Without a reference count the level stays.
  NoiseReferenceCount = 0;
  Analyse();
  EXPECT_FLOAT_EQ(NoiseLevel, 11.0F);
}

TEST_F(ComputeLMTest, ProjectionLimitStartsBelowTheCatalogueAndFollowsTheFrame) {
  // MaxRefStarMagnitude 4 and nominal 5: the first limit is min(4.5, 6.0);
  // the stars have magnitudes 3.05, 3.15, ...
  plate->MaxRefStarMagnitude = 4.0F;
  std::vector<TestStar> stars;
  for (int i = 0; i < 20; ++i) {
    const auto [x, y] = GridPixel(i);
    stars.push_back(StarAt(x, y, 3.05F + 0.1F * static_cast<float>(i)));
  }
  WriteCatalog(stars);
  FrameResult r = Analyse();
  EXPECT_EQ(r.projected, 15);
  EXPECT_FLOAT_EQ(r.faintest, 4.45F);
  // Nothing matched: limit 0 + 1, raised to the tenth star (3.95) and to
  // nominal - 2 (3.0): 3.95.
  r = Analyse();
  EXPECT_EQ(r.projected, 10);
  EXPECT_FLOAT_EQ(r.faintest, 3.95F);
}

}  // namespace
