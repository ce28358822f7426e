// Frame files and dark fields: ReadBmp8 of a 768 x 576 frame beside
// stb_image's stbi_load of the same file as one grey channel (libstb-dev),
// and SubtractDarkfield of a 768 x 576 frame beside a memcpy of it.  Both
// readers must give the same pixels first, or the comparison means nothing.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "station/bmp8.h"
#include "station/dark_field.h"
#include "support/ratio_reporter.h"
#include "support/temp_dir.h"

namespace {

constexpr int Width = 768;
constexpr int Height = 576;
constexpr std::size_t Pixels = static_cast<std::size_t>(Width) * Height;

std::vector<std::uint8_t> Pattern(std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(Pixels);
  for (std::uint8_t& p : pixels) {
    seed = seed * 1664525U + 1013904223U;
    p = static_cast<std::uint8_t>(seed >> 24);
  }
  return pixels;
}

// The frame file of the read benchmarks, written once.
const std::string& FramePath() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.File("frame.bmp");
    if (WriteBmp8(file.c_str(), Width, Height, Pattern(1).data()) != 1) std::abort();
    return file;
  }();
  return path;
}

void BM_ReadBmp8(benchmark::State& state) {
  const std::string& path = FramePath();
  for (auto _ : state) {
    int width = 0;
    int height = 0;
    unsigned char* pixels = ReadBmp8(path.c_str(), 1, &width, &height);
    if (pixels == nullptr) state.SkipWithError("ReadBmp8 failed");
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
  }
  state.counters["items"] = static_cast<double>(Pixels);
}
BENCHMARK(BM_ReadBmp8)->Unit(benchmark::kMicrosecond);

void BM_StbLoad(benchmark::State& state) {
  const std::string& path = FramePath();
  for (auto _ : state) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 1);
    if (pixels == nullptr) state.SkipWithError("stbi_load failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.counters["items"] = static_cast<double>(Pixels);
}
BENCHMARK(BM_StbLoad)->Unit(benchmark::kMicrosecond);

void BM_SubtractDarkfield(benchmark::State& state) {
  std::vector<std::uint8_t> frame = Pattern(2);
  const std::vector<std::uint8_t> dark = Pattern(3);
  for (auto _ : state) {
    SubtractDarkfield(frame.data(), dark.data(), static_cast<int>(Pixels));
    benchmark::ClobberMemory();
  }
  state.counters["items"] = static_cast<double>(Pixels);
}
BENCHMARK(BM_SubtractDarkfield)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
  const std::vector<std::uint8_t> source = Pattern(2);
  std::vector<std::uint8_t> frame(Pixels);
  for (auto _ : state) {
    std::memcpy(frame.data(), source.data(), Pixels);
    benchmark::ClobberMemory();
  }
  state.counters["items"] = static_cast<double>(Pixels);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

// The grey file is a palette of grey i at index i, so stb's grey channel
// is the index that ReadBmp8 gives.
void CheckSamePixels() {
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* ours = ReadBmp8(FramePath().c_str(), 1, &width, &height);
  stbi_uc* theirs = stbi_load(FramePath().c_str(), &width, &height, &channels, 1);
  if (ours == nullptr || theirs == nullptr || std::memcmp(ours, theirs, Pixels) != 0) {
    std::fprintf(stderr, "ReadBmp8 and stbi_load disagree\n");
    std::abort();
  }
  std::free(ours);
  stbi_image_free(theirs);
}

}  // namespace

int main(int argc, char** argv) {
  CheckSamePixels();
  return RunWithRatios(argc, argv, {{"BM_ReadBmp8", "BM_StbLoad"}, {"BM_SubtractDarkfield", "BM_Memcpy"}});
}
