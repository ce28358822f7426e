// The frame analysis on a PAL frame of about 150 stars of the bright-star
// catalogue, rendered with noise through a known camera:
// - the star detection (the host's thresholding plus the grouping into
//   detected stars) beside SEP's sep_extract on the same frame at the same
//   threshold;
// - the whole ComputeLM per frame, at a fixed instant and with the instant
//   changing by one PAL frame (0.04 s) on every call, as for a running
//   camera.
#include <benchmark/benchmark.h>
// The SEP header declares C functions without C linkage for C++.
extern "C" {
#include <sep.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/charts/star_catalog.h"
#include "calibration/frame_analysis/frame_analysis.h"
#include "calibration/frame_analysis/star_detection.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/plate_support.h"
#include "support/ratio_reporter.h"
#include "support/star_field.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kBackground = 20;
constexpr int kThreshold = 6;  // grey levels above the background: 6 sigma of the noise
constexpr double kNoiseSigma = 1.0;
constexpr double kPsfSigma = 0.8;
constexpr double kZeroPoint = 9.15;  // magnitude of a star of total flux 1

CameraGeometry Camera() { return AnalysedCamera(); }

// The bright-star catalogue of the tests.
std::string CataloguePath() { return TestDataPath("bright_stars.tyc"); }

const std::vector<TestStar>& Catalogue() {
  static const std::vector<TestStar> stars = [] {
    std::vector<TestStar> read = ReadTestCatalog(CataloguePath());
    if (read.empty()) {
      std::fprintf(stderr, "no catalogue at %s\n", CataloguePath().c_str());
      std::abort();
    }
    return read;
  }();
  return stars;
}

// The frame at the camera's reference instant.
const std::vector<std::uint8_t>& Frame() {
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<RenderedStar> profiles;
    const std::vector<FrameStar> stars =
        CatalogStarsInFrame(Catalogue(), Camera(), kWidth, kHeight, 0.0, kZeroPoint, kPsfSigma);
    for (const FrameStar& s : stars) profiles.push_back(s.profile);
    std::vector<std::uint8_t> rendered;
    RenderStarField(profiles, kWidth, kHeight, kBackground, kPsfSigma, kNoiseSigma, 7, rendered);
    return rendered;
  }();
  return frame;
}

// The camera's settings and calibration, with a size limit that rejects
// no star of the frame.
PlatePtr SetUpCamera() {
  PlatePtr plate = SetUpAnalysedCamera(Camera(), kZeroPoint);
  MaxStarDiameter = 10.0F;
  return plate;
}

struct Detection {
  PlatePtr plate = SetUpCamera();
  std::vector<std::uint8_t> starPixels;
  std::vector<DetectedStar> stars = std::vector<DetectedStar>(DetectionTableSize);
  std::vector<int> stackX = std::vector<int>(FillStackSize), stackY = std::vector<int>(FillStackSize);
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

// ComputeLM on the thresholded frame; with argument 1 the observation
// instant moves by 0.04 s on every call, back and forth so that the sky
// stays where the frame shows it.  Each call starts with a fresh copy of
// the star pixel image (110,592 bytes), which ComputeLM overwrites.
void BM_ComputeLM(benchmark::State& state) {
  const bool moving = state.range(0) != 0;  // the instant changes on every call
  const PlatePtr plate = SetUpCamera();
  TempDir dir;
  std::filesystem::copy_file(CataloguePath(), dir.File(CatalogFileName));
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ResetFrameAnalysis();
  std::FILE* sink = std::fopen("/dev/null", "w");

  std::vector<std::uint8_t> thresholded, starPixels(static_cast<std::size_t>(kWidth * kHeight));
  ThresholdFrame(Frame(), kBackground, kThreshold, thresholded);
  std::vector<std::uint16_t> hits(starPixels.size(), 0);
  std::vector<std::uint8_t> hitImage(starPixels.size(), 0);
  std::vector<int> rows(static_cast<std::size_t>(kHeight), 0);
  int frame = 0, projected = 0, matched = 0, detected = 0, persistent = 0;
  float faintest = 0.0F, limit = 0.0F, mean[6] = {};
  for (auto _ : state) {
    if (moving) ObservationTime.Second = frame % 2 == 0 ? 0.0F : 0.04F;
    std::fill(rows.begin(), rows.end(), frame);
    std::memcpy(starPixels.data(), thresholded.data(), starPixels.size());
    ComputeLM(plate.get(), frame, rows.data(), starPixels.data(), hits.data(), hitImage.data(), &persistent,
              nullptr, &faintest, &projected, &detected, &matched, &limit, sink, 0.0F, 0.0F, 0.0F, 0.0F,
              &mean[0], &mean[1], &mean[2], &mean[3], &mean[4], &mean[5]);
    ++frame;
  }
  state.counters["items"] = 1;
  state.counters["projected"] = projected;
  state.counters["detected"] = detected;
  state.counters["matched"] = matched;

  std::fclose(sink);
  std::filesystem::current_path(home);
  ResetFrameAnalysis();
}
BENCHMARK(BM_ComputeLM)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
