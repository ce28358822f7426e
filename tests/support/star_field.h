// Synthetic star fields for the frame analysis: stars rendered as Gaussian
// profiles over a flat background with Gaussian noise into a byte frame,
// and the thresholding a host program applies before the analysis.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/plate_support.h"
#include "support/synthetic_camera.h"

// One star to render: position (pixels, the centre of pixel (i, j) at
// (i, j)) and peak height above the background (grey levels).
struct RenderedStar {
  double x, y;
  double peak;
};

// The camera of the frame analysis tests and benchmarks: the shared
// wide-field camera in Orion at 6' per pixel (38 x 29 degrees), order 1.
inline CameraGeometry AnalysedCamera() {
  CameraGeometry g = WideFieldCamera(1);
  g.scaleDeg = 0.1;
  return g;
}

// Sets the shared settings for a PAL frame seen by the unguided camera `g`,
// calibrated for 2021-02-09 20:00:00 UT (also the observation instant), as
// the reader leaves them (identity gamma table, noise level 10, star
// diameters 5 and 1, OcRms 1'), and returns its calibration with the
// photometric equation magnitude = -2.5 log10(pixel sum) + zeroPoint.
inline PlatePtr SetUpAnalysedCamera(const CameraGeometry& g, double zeroPoint) {
  ResetSharedSettings();
  ImageWidth = 384;
  ImageHeight = 288;
  PalMode = 1;
  OperationMode = 0;
  ReferenceDate = {2021, 2, 9};
  ReferenceTime = {20, 0, 0};
  ObservationDate = {9, 2, 2021};
  ObservationTime = {20, 0, 0.0F};
  FieldSizeDeg = CameraFieldSizeDeg(g, ImageWidth, ImageHeight);
  OcRms = 1.0F;
  NoiseLevel = 10.0F;
  MaxStarDiameter = 5.0F;
  MinStarDiameter = 1.0F;
  for (int v = 0; v < 256; ++v) GammaTable[v] = v;
  PlatePtr plate = MakeSyntheticCamera(g);
  plate->PhotometricSlope = -2.5F;
  plate->PhotometricOffset = static_cast<float>(zeroPoint);
  plate->MaxRefStarMagnitude = 6.0F;
  plate->NominalLimMagnitude = 5.5F;
  return plate;
}

// A catalogue star in a frame: its profile and its catalogue magnitude.
struct FrameStar {
  RenderedStar profile;
  float magnitude;
};

// The stars of `catalogue` that the unguided order-1 camera `g` sees
// `hoursLater` hours of UT after its reference instant, within 10 pixels of
// a width x height frame, placed by the textbook gnomonic projection: the
// camera sees a star where the reference sky stood earlier by the sidereal
// time passed (1.00273790935 sidereal hours per hour, IAU 1982).  Each star
// is a Gaussian profile of psfSigma pixels whose total flux (grey levels
// summed over the profile) is 10^(-0.4 (magnitude - zeroPoint)).
inline std::vector<FrameStar> CatalogStarsInFrame(const std::vector<TestStar>& catalogue,
                                                  const CameraGeometry& g, int width, int height,
                                                  double hoursLater, double zeroPoint, double psfSigma) {
  const double turned = hoursLater * 1.00273790935 * std::numbers::pi / 12.0;
  const double s = g.scaleDeg * std::numbers::pi / 180.0;
  const double t = g.rotationDeg * std::numbers::pi / 180.0;
  std::vector<FrameStar> stars;
  for (const TestStar& star : catalogue) {
    const double ra = star.raHours * std::numbers::pi / 12.0 - turned;
    const double de = star.deDeg * std::numbers::pi / 180.0;
    const double ra0 = CameraRa0(g);
    const double de0 = CameraDe0(g);
    // Only the hemisphere about the tangent point projects.
    if (std::sin(de0) * std::sin(de) + std::cos(de0) * std::cos(de) * std::cos(ra - ra0) <= 0.1) continue;
    double east = 0.0, north = 0.0;
    textbook::SkyToGnomonic(ra, de, ra0, de0, &east, &north);
    // Standard coordinates of the record (towards decreasing RA and Dec),
    // turned back by the camera's rotation and scaled to pixels.
    const double xi = -east;
    const double eta = -north;
    const double x = g.centerX + (std::cos(t) * xi + std::sin(t) * eta) / s;
    const double y = g.centerY + (-std::sin(t) * xi + std::cos(t) * eta) / s;
    if (x < -10.0 || x > width + 10.0 || y < -10.0 || y > height + 10.0) continue;
    const double flux = std::pow(10.0, -0.4 * (star.magnitude - zeroPoint));
    stars.push_back({{x, y, flux / (2.0 * std::numbers::pi * psfSigma * psfSigma)}, star.magnitude});
  }
  return stars;
}

// frame: out, width x height bytes, rows top-down: background + the stars'
// profiles peak exp(-r^2 / (2 psfSigma^2)) + noise of noiseSigma grey levels
// (normal, from `seed`), rounded and kept within 0 .. 255.
inline void RenderStarField(const std::vector<RenderedStar>& stars, int width, int height,
                            double background, double psfSigma, double noiseSigma, unsigned seed,
                            std::vector<std::uint8_t>& frame) {
  std::vector<double> level(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
  const int reach = static_cast<int>(std::ceil(6.0 * psfSigma));
  for (const RenderedStar& star : stars) {
    const int cx = static_cast<int>(std::lround(star.x));
    const int cy = static_cast<int>(std::lround(star.y));
    for (int y = std::max(0, cy - reach); y <= std::min(height - 1, cy + reach); ++y) {
      for (int x = std::max(0, cx - reach); x <= std::min(width - 1, cx + reach); ++x) {
        const double r2 = (x - star.x) * (x - star.x) + (y - star.y) * (y - star.y);
        level[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] +=
            star.peak * std::exp(-r2 / (2.0 * psfSigma * psfSigma));
      }
    }
  }
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noiseSigma);
  frame.resize(level.size());
  for (std::size_t i = 0; i < level.size(); ++i) {
    frame[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level[i] + noise(random)), 0L, 255L));
  }
}

// Star pixel of a pixel value v (see ThresholdFrame).
inline std::uint8_t ThresholdPixel(std::uint8_t v, std::uint8_t background, std::uint8_t lowest) {
  const auto excess = static_cast<std::uint8_t>((v > background ? v : background) - background);
  return static_cast<std::uint8_t>(excess >= lowest ? excess : 0);
}

// Star pixels of a block of fixed length, which the compiler vectorises.
inline constexpr std::size_t kThresholdBlock = 64;
inline void ThresholdBlock(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                           std::uint8_t background, std::uint8_t lowest) {
  for (std::size_t k = 0; k < kThresholdBlock; ++k) out[k] = ThresholdPixel(in[k], background, lowest);
}

// The host's thresholding: a pixel at least `threshold` (1 .. 255) above
// the known background becomes a star pixel holding its excess, every other
// pixel 0.  Written as a host's per-frame loop would be: branch-free on
// bytes, in blocks of fixed length.
inline void ThresholdFrame(const std::vector<std::uint8_t>& frame, int background, int threshold,
                           std::vector<std::uint8_t>& starPixels) {
  const std::size_t n = frame.size();
  starPixels.resize(n);
  const auto bg = static_cast<std::uint8_t>(std::clamp(background, 0, 255));
  const auto lowest = static_cast<std::uint8_t>(std::clamp(threshold, 1, 255));
  std::size_t i = 0;
  for (; i + kThresholdBlock <= n; i += kThresholdBlock) {
    ThresholdBlock(frame.data() + i, starPixels.data() + i, bg, lowest);
  }
  for (; i < n; ++i) starPixels[i] = ThresholdPixel(frame[i], bg, lowest);
}
