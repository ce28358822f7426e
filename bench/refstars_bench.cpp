// A reading call of InitRefStars (mode -2: read, calibrate, report) on
// reference star files of 300 stars (leave-one-out: 301 plate fits of
// order 3) and of 20,000 stars (one fit).  The report goes to /dev/null;
// the benchmark table to the standard output saved before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>

#include "calibration/geometry/least_squares.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/plate_support.h"
#include "support/refstar_file.h"
#include "support/refstar_camera.h"
#include "support/temp_dir.h"

namespace {

// Stars at pseudo-random pixels of a PAL frame, seen by the synthetic
// camera; the photometry of the ladder's 31 stars repeats over the list.
RefStarFileContent CameraFile(int count) {
  const CameraGeometry camera = NarrowFieldCamera();
  const std::vector<RefStarFileEntry> ladder = LadderStars(PhotometricLadder{});
  RefStarFileContent content;
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525U + 1013904223U;
    return (state >> 8) / 16777216.0;  // [0, 1)
  };
  for (int i = 0; i < count; ++i) {
    RefStarFileEntry star = ladder[static_cast<std::size_t>(i) % ladder.size()];
    star.x = 0.5 + 383.0 * next();
    star.y = 0.5 + 287.0 * next();
    const textbook::SkyPosition sky = CameraPixelToSky(camera, star.x, star.y);
    star.ra = sky.ra * 12.0 / std::numbers::pi;
    star.de = sky.de * 180.0 / std::numbers::pi;
    content.stars.push_back(star);
  }
  return content;
}

void BM_ReadRefStars(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TempDir dir;
  const std::string path = dir.File("camera.ref");
  WriteFileBytes(path, RefStarFileText(CameraFile(count)));
  ResetSharedSettings();
  ImageWidth = 384;
  ImageHeight = 288;
  std::strcpy(RefStarFileName, path.c_str());
  PlatePtr record = NewClearedPlate();

  for (auto _ : state) {
    state.PauseTiming();
    if (record->PlateConstants != nullptr) {
      FreeMatrix(record->PlateConstants, 1, record->NumOfPlateConstants, 1, 2);
    }
    std::memset(record.get(), 0, sizeof(PlateSolution));
    OperationMode = 0;
    state.ResumeTiming();
    if (InitRefStars(record.get(), nullptr, -2) != 1) state.SkipWithError("InitRefStars failed");
  }
  state.counters["stars"] = count;
}

BENCHMARK(BM_ReadRefStars)->Arg(300)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The table goes where standard output went; the report to /dev/null.
  std::ofstream console("/dev/stdout");
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
