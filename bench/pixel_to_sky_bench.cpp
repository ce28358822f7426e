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
#include "support/plate_support.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kPixels = kWidth * kHeight;
constexpr double kPi = std::numbers::pi;
constexpr double kScale = 1.5 / 60.0 * kPi / 180.0;  // radians per pixel
constexpr double kRa0 = 10.0 * kPi / 12.0;
constexpr double kDe0 = 45.0 * kPi / 180.0;

// An unguided camera observed six hours after its reference instant, with
// plate constants xi = s dx, eta = s dy and, for order 3, a radial term.
PlatePtr MakeCamera(int order) {
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), order);
  record->CenterRa = static_cast<float>(kRa0);
  record->CenterDe = static_cast<float>(kDe0);
  record->CenterOfPlateX = kWidth / 2.0F;
  record->CenterOfPlateY = kHeight / 2.0F;
  const double a0 = record->CenterRa, d0 = record->CenterDe;
  record->CenterVector[0] = static_cast<float>(std::cos(a0) * std::cos(d0));
  record->CenterVector[1] = static_cast<float>(std::sin(a0) * std::cos(d0));
  record->CenterVector[2] = static_cast<float>(std::sin(d0));
  record->AxisP[0] = static_cast<float>(std::cos(a0) * std::sin(d0));
  record->AxisP[1] = static_cast<float>(std::sin(a0) * std::sin(d0));
  record->AxisP[2] = static_cast<float>(-std::cos(d0));
  record->AxisQ[0] = static_cast<float>(std::sin(a0));
  record->AxisQ[1] = static_cast<float>(-std::cos(a0));
  record->AxisQ[2] = 0.0F;
  double** k = record->PlateConstants;
  for (int i = 1; i <= record->NumOfPlateConstants; ++i) k[i][1] = k[i][2] = 0.0;
  k[1][1] = kScale;
  k[2][2] = kScale;
  if (order == 3) {
    k[7][1] = k[9][1] = -2.5e-7 * kScale;
    k[8][2] = k[10][2] = -2.5e-7 * kScale;
  }
  return record;
}

void SetInstant() {
  OperationMode = 0;
  ReferenceDate = {2020, 3, 15};
  ReferenceTime = {6, 0, 0};
  ObservationDate = {15, 3, 2020};
  ObservationTime = {0, 0, 0.0F};
}

void BM_ComputeRaDe(benchmark::State& state) {
  const PlatePtr record = MakeCamera(static_cast<int>(state.range(0)));
  SetInstant();
  float sink = 0.0F;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        float ra = 0.0F, de = 0.0F;
        ComputeRaDe(record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
        sink += ra + de;
      }
    }
    benchmark::DoNotOptimize(sink);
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
    wcs.crval[0] = static_cast<float>(kRa0) * 180.0 / kPi;
    wcs.crval[1] = static_cast<float>(kDe0) * 180.0 / kPi;
    wcs.crpix[0] = kWidth / 2.0 + 1.0;  // FITS pixels count from 1
    wcs.crpix[1] = kHeight / 2.0 + 1.0;
    wcs.altlin |= 2;
    wcs.cd[0] = -kScale * 180.0 / kPi;
    wcs.cd[1] = 0.0;
    wcs.cd[2] = 0.0;
    wcs.cd[3] = -kScale * 180.0 / kPi;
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
      pixels[2 * (y * kWidth + x)] = x + 1.0;
      pixels[2 * (y * kWidth + x) + 1] = y + 1.0;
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
  const PlatePtr record = MakeCamera(1);
  WcsCamera camera;
  OperationMode = 1;
  double worst = 0.0;
  for (const auto& [x, y] : {std::pair{0, 0}, {383, 0}, {0, 287}, {383, 287}, {100, 200}}) {
    float ra = 0.0F, de = 0.0F;
    ComputeRaDe(record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
    double pixel[2] = {x + 1.0, y + 1.0}, image[2], phi, theta, world[2];
    int status = 0;
    wcsp2s(&camera.wcs, 1, 2, pixel, image, &phi, &theta, world, &status);
    worst = std::fmax(worst, SeparationDeg(ra * kPi / 12.0, de * kPi / 180.0, world[0] * kPi / 180.0,
                                           world[1] * kPi / 180.0));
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
