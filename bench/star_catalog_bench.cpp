// The catalogue projection in image mode with 400 stars in a PAL frame:
// ordinary stars (1.5 magnitudes brighter than the limit, rings of radius 2)
// against stars 10^30 magnitudes brighter, whose rings reach far beyond the
// frame.  Every ring is drawn from a centre in the frame, so the absurd ones
// cost no more than a ring of the frame's width plus height; the ratio shows
// what they cost against ordinary stars.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/charts/star_catalog.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kStars = 400;
constexpr float kLimit = 5.0F;

// 400 stars of one magnitude on a grid of 20 x 20 pixels, 18 pixels apart in
// x and 13 in y.
std::vector<TestStar> GridOfStars(const CameraGeometry& g, float magnitude) {
  std::vector<TestStar> stars;
  for (int i = 0; i < kStars; ++i) {
    const SkyPosition sky = CameraPixelToSky(g, 10 + 18 * (i % 20), 10 + 13 * (i / 20));
    stars.push_back({magnitude, static_cast<float>(sky.ra * 12.0 / std::numbers::pi),
                     static_cast<float>(sky.de * 180.0 / std::numbers::pi)});
  }
  return stars;
}

void BM_ImageMode(benchmark::State& state, float magnitude) {
  const CameraGeometry g = WideFieldCamera(1);
  ResetSharedSettings();
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  OperationMode = 1;
  FieldSizeDeg = CameraFieldSizeDeg(g, kWidth, kHeight);
  const PlatePtr record = MakeSyntheticCamera(g);
  const TempDir dir;
  WriteFileBytes(dir.File(CatalogFileName), CatalogBytes(GridOfStars(g, magnitude)));
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth) * kHeight);
  int count = 0;
  ResetStarCatalog();
  // The first call loads the catalogue and builds the sky-to-pixel tables.
  ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, kLimit, &count, nullptr);
  for (auto _ : state) {
    ProjectRefStars(record.get(), -1, -1, -1, -1, 0, image.data(), nullptr, kLimit, &count, nullptr);
    benchmark::DoNotOptimize(image.data());
  }
  state.counters["items"] = kStars;
  std::filesystem::current_path(home);
  ResetStarCatalog();
}

BENCHMARK_CAPTURE(BM_ImageMode, OrdinaryStars, kLimit - 1.5F)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ImageMode, AbsurdlyBrightStars, -1.0e30F)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {{"BM_ImageMode/AbsurdlyBrightStars", "BM_ImageMode/OrdinaryStars"}});
}
