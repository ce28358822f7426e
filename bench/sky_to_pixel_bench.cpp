// Sky to pixel on a PAL frame: the whole-pixel table build beside the same
// number of plain ComputeRaDe calls (target: within 1.5 times), the
// fifth-pixel build, warm queries over the whole bright-star catalogue
// (target: under 2 microseconds per query) and the cost of a change of time
// for an unguided camera.
//
// The benchmarks run in registration order: the fifth-pixel build comes last
// because the tables keep fifth pixels once they have been asked for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/plate.h"
#include "calibration/sky_to_pixel.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/frame_loops.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_camera.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kPixels = kWidth * kHeight;
constexpr double kPi = std::numbers::pi;

// A wide-field camera (about 57 x 43 degrees) of order `order`, unguided,
// observed six hours after its reference instant.
PlatePtr SetUpCamera(int order) {
  const CameraGeometry g = WideFieldCamera(order);
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  FieldSizeDeg = CameraFieldSizeDeg(g, kWidth, kHeight);
  OperationMode = 0;
  ReferenceDate = {2021, 8, 12};
  ReferenceTime = {20, 0, 0};
  ObservationDate = {13, 8, 2021};
  ObservationTime = {2, 0, 0.0F};
  return MakeSyntheticCamera(g);
}

struct Star {
  float ra, sinRa, cosRa, de, sinDe, cosDe;
};

std::vector<Star> BrightStars() {
  std::vector<Star> stars;
  for (const TestStar& s : ReadTestCatalog(TestDataPath("bright_stars.tyc"))) {
    const double a = s.raHours * kPi / 12.0;
    const double d = s.deDeg * kPi / 180.0;
    stars.push_back({s.raHours, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), s.deDeg,
                     static_cast<float>(std::sin(d)), static_cast<float>(std::cos(d))});
  }
  if (stars.empty()) {
    std::fprintf(stderr, "no catalogue at %s\n", TestDataPath("bright_stars.tyc").c_str());
    std::abort();
  }
  return stars;
}

void Query(const PlateSolution* record, int subsample, const Star& s, float* x, float* y) {
  ComputeXY(record, subsample, s.ra, s.sinRa, s.cosRa, s.de, s.sinDe, s.cosDe, x, y);
}

void BM_PlainComputeRaDe(benchmark::State& state) {
  const PlatePtr record = SetUpCamera(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeRaDeOverFrame(record.get(), kWidth, kHeight));
  }
  state.counters["items"] = kPixels;
}
BENCHMARK(BM_PlainComputeRaDe)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// One full build per iteration: a raised fit count marks a new calibration.
void TableBuild(benchmark::State& state, int subsample) {
  const PlatePtr record = SetUpCamera(static_cast<int>(state.range(0)));
  const Star star{5.5F, 0.0F, 1.0F, 5.0F, 0.0F, 1.0F};
  float x = 0.0F, y = 0.0F;
  Query(record.get(), subsample, star, &x, &y);
  for (auto _ : state) {
    ++PlateFitCount;
    Query(record.get(), subsample, star, &x, &y);
    benchmark::DoNotOptimize(x);
  }
  state.counters["items"] = subsample != 0 ? 25.0 * kPixels : kPixels;
}

void BM_WholePixelBuild(benchmark::State& state) { TableBuild(state, 0); }
BENCHMARK(BM_WholePixelBuild)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Every star of the catalogue once per iteration, the start grids warm.
void BM_WarmQuery(benchmark::State& state) {
  const PlatePtr record = SetUpCamera(3);
  const std::vector<Star> stars = BrightStars();
  float x = 0.0F, y = 0.0F;
  for (const Star& s : stars) Query(record.get(), 0, s, &x, &y);
  for (auto _ : state) {
    for (const Star& s : stars) {
      Query(record.get(), 0, s, &x, &y);
      benchmark::DoNotOptimize(x);
    }
  }
  state.counters["items"] = static_cast<double>(stars.size());
}
BENCHMARK(BM_WarmQuery)->Unit(benchmark::kMillisecond);

// An unguided camera at a new time each iteration: the sky's turn about the
// pole is kept as one angle by which queries are turned back, so a change of
// time costs one ComputeRaDe call and a sine and cosine, not a pass over the
// tables; measured per change with one query.
void BM_TimeChangePass(benchmark::State& state) {
  const PlatePtr record = SetUpCamera(3);
  const Star star{5.5F, 0.0F, 1.0F, 5.0F, 0.0F, 1.0F};
  float x = 0.0F, y = 0.0F;
  Query(record.get(), 0, star, &x, &y);
  int minute = 0;
  for (auto _ : state) {
    ObservationTime.Minute = ++minute % 60;
    Query(record.get(), 0, star, &x, &y);
    benchmark::DoNotOptimize(x);
  }
  state.counters["items"] = 1;
}
BENCHMARK(BM_TimeChangePass)->Unit(benchmark::kNanosecond);

void BM_FifthPixelBuild(benchmark::State& state) { TableBuild(state, 1); }
BENCHMARK(BM_FifthPixelBuild)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_WholePixelBuild/1", "BM_PlainComputeRaDe/1"},
                        {"BM_WholePixelBuild/3", "BM_PlainComputeRaDe/3"},
                        {"BM_FifthPixelBuild/3", "BM_PlainComputeRaDe/3"},
                        {"BM_TimeChangePass", "BM_PlainComputeRaDe/3"}});
}
