// The fixture of the sky chart tests: a 384 x 288 frame, a guided camera
// at RA 5.5 h, Dec 5 deg with FieldSizeDeg 48, images filled with junk, the
// catalogue in a temporary current directory, and reference images built
// from wcslib's orthographic projection (support/sky_chart_reference.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/charts/sky_charts.h"
#include "calibration/charts/star_catalog.h"
#include "calibration/shower_entry.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/sky_chart_reference.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace sky_charts_test {

inline constexpr double kPi = std::numbers::pi;
inline constexpr int kWidth = 384;
inline constexpr int kHeight = 288;
inline constexpr std::uint8_t kJunk = 7;  // what the images hold before a call

// The camera of these tests looks at RA 5.5 h, Dec 5 deg (the record's
// CenterRa and CenterDe).
inline CameraGeometry Camera() { return WideFieldCamera(1); }
inline double CameraRaDeg() { return CameraRa0(Camera()) * 180.0 / kPi; }
inline double CameraDeDeg() { return CameraDe0(Camera()) * 180.0 / kPi; }

// The camera view's size D = sin(F pi / 360) (180 div F) (F W / H + 15 T cos
// CenterDe), T counting for unguided cameras only, and its scale S = (W / 2)
// / min(D, 144) 180.
inline double ViewSize(int fieldSize, int mode = 1, float duration = 0.0F) {
  const double f = fieldSize;
  const double drift = mode == 0 ? 15.0 * duration * std::cos(CameraDeDeg() * kPi / 180.0) : 0.0;
  return std::sin(f * kPi / 360.0) * static_cast<int>(180 / fieldSize) * (f * kWidth / kHeight + drift);
}
inline double ViewScale(double viewSize) { return (kWidth / 2) / std::fmin(viewSize, 144.0) * 180.0; }

// The stars that the charts read: the catalogue up to its first star fainter
// than the camera limit.
inline std::vector<TestStar> StarsToLimit(const std::vector<TestStar>& catalogue, float limit) {
  std::vector<TestStar> read;
  for (const TestStar& s : catalogue) {
    if (s.magnitude > limit) break;
    read.push_back(s);
  }
  return read;
}

// A track whose mean path runs from (ra0, de0) to (raN, deN), hours and
// degrees, over `points` points; the points between hold positions far away
// that no chart may use.
inline MeteorTrack Track(float ra0, float de0, float raN, float deN, float velocity = 0.0F, int points = 5) {
  MeteorTrack track{};
  track.NumOfPoints = points;
  for (int i = 0; i < MaxMeteorPoints; ++i) {
    track.MeanRa[i] = 12.0F;
    track.MeanDe[i] = -60.0F;
  }
  track.MeanRa[0] = ra0;
  track.MeanDe[0] = de0;
  track.MeanRa[points - 1] = raN;
  track.MeanDe[points - 1] = deN;
  track.AngularVelocity = velocity;
  return track;
}

inline ShowerEntry Shower(double raDeg, double deDeg) {
  ShowerEntry s{};
  s.RadiantRa = static_cast<float>(raDeg * kPi / 180.0);
  s.RadiantDe = static_cast<float>(deDeg * kPi / 180.0);
  return s;
}

class SkyChartsTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    OperationMode = 1;
    FieldSizeDeg = 48;
    plate = MakeSyntheticCamera(Camera());
    home = std::filesystem::current_path();
    brightStars = std::filesystem::absolute(TestDataPath("bright_stars.tyc"));
    std::filesystem::current_path(dir.path());
    for (Image& chart : charts) chart.assign(kWidth * kHeight, kJunk);
    view.assign(kWidth * kHeight, kJunk);
    copy.assign(kWidth * kHeight, kJunk);
  }
  void TearDown() override {
    std::filesystem::current_path(home);
    PalFrameTest::TearDown();
  }

  void UseBrightStars() const { std::filesystem::copy_file(brightStars, dir.File(CatalogFileName)); }
  void WriteCatalog(const std::vector<TestStar>& stars) const {
    WriteFileBytes(dir.File(CatalogFileName), CatalogBytes(stars));
  }

  int Call(const MeteorTrack* track = nullptr, const std::vector<ShowerEntry>& showers = {},
           bool withView = true) {
    std::uint8_t* images[NumOfFixedCharts];
    for (int c = 0; c < NumOfFixedCharts; ++c) images[c] = charts[c].data();
    return DrawSkyCharts(plate.get(), track, showers.data(), static_cast<int>(showers.size()),
                         withView ? view.data() : nullptr, copy.data(), images);
  }

  // The reference of fixed chart c: the stars of `read` down to 4.7 as filled
  // diamonds of radius floor(5.5 - m), then the radiant markers.
  static Image ExpectedFixedChart(int c, const std::vector<TestStar>& read,
                                  const std::vector<ShowerEntry>& showers = {}) {
    WcsSinChart chart(kFixedChartCentres[c].ra, kFixedChartCentres[c].de, FixedChartRadius(kWidth), kWidth,
                      kHeight);
    Image image(kWidth * kHeight, 0);
    for (const TestStar& s : read) {
      if (s.magnitude > 4.7F) continue;
      const int radius = static_cast<int>(std::floor(5.5 - s.magnitude));
      const ChartPixel p = chart.Project(s.raHours * 15.0, s.deDeg, radius);
      EXPECT_FALSE(p.nearTie) << "chart " << c << ": star of " << s.magnitude << " at " << s.raHours << " h";
      if (p.shown) FillDiamond(image, kWidth, kHeight, p.x, p.y, radius);
    }
    MarkRadiants(chart, showers, image);
    return image;
  }

  // The reference of the camera view about (raDeg, deDeg) with scale S.
  static Image ExpectedCameraView(double raDeg, double deDeg, double scale, float limit,
                                  const std::vector<TestStar>& read,
                                  const std::vector<ShowerEntry>& showers = {}) {
    WcsSinChart chart(raDeg, deDeg, scale, kWidth, kHeight);
    Image image(kWidth * kHeight, 0);
    for (const TestStar& s : read) {
      const int radius = static_cast<int>(std::floor(static_cast<double>(limit) - s.magnitude + 1.0));
      const ChartPixel p = chart.Project(s.raHours * 15.0, s.deDeg, radius);
      EXPECT_FALSE(p.nearTie) << "camera: star of " << s.magnitude << " at " << s.raHours << " h";
      if (p.shown) FillDiamond(image, kWidth, kHeight, p.x, p.y, radius);
    }
    MarkRadiants(chart, showers, image);
    return image;
  }

  static void MarkRadiants(WcsSinChart& chart, const std::vector<ShowerEntry>& showers, Image& image) {
    for (const ShowerEntry& s : showers) {
      const ChartPixel p = chart.Project(s.RadiantRa * 180.0 / kPi, s.RadiantDe * 180.0 / kPi, 3);
      EXPECT_FALSE(p.nearTie);
      if (p.shown) MarkRadiant(image, kWidth, kHeight, p.x, p.y);
    }
  }

  static int Lit(const Image& image) {
    int n = 0;
    for (const std::uint8_t v : image) n += v != 0 ? 1 : 0;
    return n;
  }

  PlatePtr plate;
  TempDir dir;
  std::filesystem::path home;
  std::filesystem::path brightStars;
  Image charts[NumOfFixedCharts];
  Image view;
  Image copy;
};

}  // namespace sky_charts_test
