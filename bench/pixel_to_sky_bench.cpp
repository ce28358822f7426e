// Pixel to sky over every pixel of a PAL frame: ComputeRaDe with plates of
// order 1 and 3 beside wcslib's TAN pixel-to-world on the same pixels.
#include <benchmark/benchmark.h>
#include <wcs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "calibration/plate.h"
#include "common/globals.h"
#include "support/frame_loops.h"
#include "support/plate_support.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_camera.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kPixels = kWidth * kHeight;
constexpr double kPi = std::numbers::pi;
constexpr double kScaleDeg = 1.5 / 60.0;  // degrees per pixel

// A PAL camera of 1.5 arc minutes per pixel looking at RA 10 h, Dec 45 deg;
// of order 3 it adds a radial distortion of a few pixels at the corners.
CameraGeometry Camera(int order) {
  CameraGeometry g;
  g.raHours = 10.0;
  g.deDeg = 45.0;
  g.scaleDeg = kScaleDeg;
  g.order = order;
  g.cubic = order == 3 ? -2.5e-7 : 0.0;
  return g;
}

void SetInstant() {
  OperationMode = 0;
  ReferenceDate = {2020, 3, 15};
  ReferenceTime = {6, 0, 0};
  ObservationDate = {15, 3, 2020};
  ObservationTime = {0, 0, 0.0F};
}

void BM_ComputeRaDe(benchmark::State& state) {
  const PlatePtr record = MakeSyntheticCamera(Camera(static_cast<int>(state.range(0))));
  SetInstant();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeRaDeOverFrame(record.get(), kWidth, kHeight));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.counters["items"] = kPixels;
}
BENCHMARK(BM_ComputeRaDe)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// wcslib with the same order-1 camera: CD = -(plate constants) in degrees,
// since the record's xi and eta point to decreasing RA and Dec.
struct WcsCamera {
  wcsprm wcs{};
  WcsCamera() {
    wcs.flag = -1;
    if (wcsini(1, 2, &wcs) != 0) std::abort();
    std::snprintf(wcs.ctype[0], 72, "%s", "RA---TAN");
    std::snprintf(wcs.ctype[1], 72, "%s", "DEC--TAN");
    const CameraGeometry g = Camera(1);
    wcs.crval[0] = CameraRa0(g) * 180.0 / kPi;
    wcs.crval[1] = CameraDe0(g) * 180.0 / kPi;
    wcs.crpix[0] = kWidth / 2.0 + 1.0;  // FITS pixels count from 1
    wcs.crpix[1] = kHeight / 2.0 + 1.0;
    wcs.altlin |= 2;
    wcs.cd[0] = -kScaleDeg;
    wcs.cd[1] = 0.0;
    wcs.cd[2] = 0.0;
    wcs.cd[3] = -kScaleDeg;
    if (wcsset(&wcs) != 0) std::abort();
  }
  ~WcsCamera() { wcsfree(&wcs); }
};

void BM_WcslibTanPixelToWorld(benchmark::State& state) {
  WcsCamera camera;
  std::vector<double> pixels(2 * kPixels), image(2 * kPixels), world(2 * kPixels);
  std::vector<double> phi(kPixels), theta(kPixels);
  std::vector<int> status(kPixels);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels[static_cast<std::size_t>(2 * (y * kWidth + x))] = x + 1.0;
      pixels[static_cast<std::size_t>(2 * (y * kWidth + x) + 1)] = y + 1.0;
    }
  }
  for (auto _ : state) {
    wcsp2s(&camera.wcs, kPixels, 2, pixels.data(), image.data(), phi.data(), theta.data(),
           world.data(), status.data());
    benchmark::DoNotOptimize(world.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.counters["items"] = kPixels;
}
BENCHMARK(BM_WcslibTanPixelToWorld)->Unit(benchmark::kMillisecond);

// Both conversions must describe the same camera, or the comparison means
// nothing: checked once before the timing, in guided mode.
void CheckAgreement() {
  const PlatePtr record = MakeSyntheticCamera(Camera(1));
  WcsCamera camera;
  OperationMode = 1;
  double worst = 0.0;
  for (const auto& [x, y] : {std::pair{0, 0}, {383, 0}, {0, 287}, {383, 287}, {100, 200}}) {
    float ra = 0.0F, de = 0.0F;
    ComputeRaDe(record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
    double pixel[2] = {x + 1.0, y + 1.0}, image[2], phi, theta, world[2];
    int status = 0;
    wcsp2s(&camera.wcs, 1, 2, pixel, image, &phi, &theta, world, &status);
    worst = std::fmax(worst, textbook::SeparationDeg(ra * kPi / 12.0, de * kPi / 180.0,
                                                     world[0] * kPi / 180.0, world[1] * kPi / 180.0));
  }
  std::printf("largest difference ComputeRaDe - wcslib: %.2e degrees\n", worst);
  if (worst > 1e-4) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  CheckAgreement();
  return RunWithRatios(argc, argv,
                       {{"BM_ComputeRaDe/1", "BM_WcslibTanPixelToWorld"},
                        {"BM_ComputeRaDe/3", "BM_WcslibTanPixelToWorld"}});
}
