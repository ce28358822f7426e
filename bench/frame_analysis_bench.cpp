// The frame analysis on a synthetic PAL frame of about 150 stars: the star
// detection (the host's thresholding plus the grouping into detected stars)
// beside SEP's sep_extract on the same frame at the same threshold.
#include <benchmark/benchmark.h>
// The SEP header declares C functions without C linkage for C++.
extern "C" {
#include <sep.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "calibration/frame_analysis.h"
#include "calibration/star_detection.h"
#include "common/globals.h"
#include "support/plate_support.h"
#include "support/ratio_reporter.h"
#include "support/star_field.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kBackground = 20;
constexpr int kThreshold = 8;  // grey levels above the background: 4 sigma of the noise
constexpr double kNoiseSigma = 2.0;
constexpr double kPsfSigma = 0.9;
constexpr int kStars = 150;

// About 150 stars at random places, peaks spread evenly in magnitude from
// 15 to 200 grey levels.
const std::vector<std::uint8_t>& Frame() {
  static const std::vector<std::uint8_t> frame = [] {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> x(5.0, kWidth - 5.0), y(5.0, kHeight - 5.0);
    std::uniform_real_distribution<double> logPeak(std::log10(15.0), std::log10(200.0));
    std::vector<RenderedStar> stars;
    for (int i = 0; i < kStars; ++i) {
      stars.push_back({x(random), y(random), std::pow(10.0, logPeak(random))});
    }
    std::vector<std::uint8_t> rendered;
    RenderStarField(stars, kWidth, kHeight, kBackground, kPsfSigma, kNoiseSigma, 7, rendered);
    return rendered;
  }();
  return frame;
}

// Settings under which no group is rejected for its size or brightness, so
// that both sides report every group of pixels above the threshold.
void SetUpDetection(PlateSolution* plate) {
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  MaxStarDiameter = 10.0F;
  for (int v = 0; v < 256; ++v) GammaTable[v] = v;
  plate->PhotometricSlope = -2.5F;
  plate->PhotometricOffset = 20.0F;
}

struct Detection {
  PlatePtr plate = NewClearedPlate();
  std::vector<std::uint8_t> starPixels;
  std::vector<DetectedStar> stars = std::vector<DetectedStar>(DetectionTableSize);
  std::vector<int> stackX = std::vector<int>(FillStackSize), stackY = std::vector<int>(FillStackSize);
  Detection() { SetUpDetection(plate.get()); }
  int Run() {
    ThresholdFrame(Frame(), kBackground, kThreshold, starPixels);
    return DetectStars(plate.get(), starPixels.data(), stars.data(), stackX.data(), stackY.data());
  }
};

// SEP on the byte frame with an absolute threshold halfway between the
// last grey level below ours and ours (its test is "above"), one pixel
// minimum area, no filter, no deblending, no cleaning: the cheapest
// extraction of the same pixel groups.
int SepExtract(sep_catalog** catalog) {
  sep_image image{};
  image.data = Frame().data();
  image.dtype = SEP_TBYTE;
  image.w = kWidth;
  image.h = kHeight;
  image.noise_type = SEP_NOISE_NONE;
  return sep_extract(&image, kBackground + kThreshold - 0.5F, SEP_THRESH_ABS, 1, nullptr, 0, 0, 0, 1,
                     1.0, 0, 1.0, catalog);
}

void BM_DetectStars(benchmark::State& state) {
  Detection detection;
  int found = 0;
  for (auto _ : state) {
    found = detection.Run();
    benchmark::DoNotOptimize(found);
  }
  state.counters["items"] = 1;  // one frame
  state.counters["stars"] = found;
}
BENCHMARK(BM_DetectStars)->Unit(benchmark::kMicrosecond);

void BM_SepExtract(benchmark::State& state) {
  int found = 0;
  for (auto _ : state) {
    sep_catalog* catalog = nullptr;
    if (SepExtract(&catalog) != 0) std::abort();
    found = catalog->nobj;
    sep_catalog_free(catalog);
  }
  state.counters["items"] = 1;
  state.counters["stars"] = found;
}
BENCHMARK(BM_SepExtract)->Unit(benchmark::kMicrosecond);

// Both must find about the same objects, or the comparison means nothing.
void CheckSameObjects() {
  Detection detection;
  const int ours = detection.Run();
  sep_catalog* catalog = nullptr;
  if (SepExtract(&catalog) != 0) std::abort();
  const int theirs = catalog->nobj;
  sep_catalog_free(catalog);
  std::printf("objects found: DetectStars %d, sep_extract %d\n", ours, theirs);
  if (std::abs(ours - theirs) > theirs / 20) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  CheckSameObjects();
  return RunWithRatios(argc, argv, {{"BM_DetectStars", "BM_SepExtract"}});
}
