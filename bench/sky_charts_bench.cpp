// Sky charts on the bright-star catalogue: the first call (nine fixed charts
// and a camera view) beside wcslib's orthographic world-to-pixel over the
// same star-chart pairs, and the cost of adding one meteor.
#include <benchmark/benchmark.h>
#include <wcs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "calibration/charts/sky_charts.h"
#include "calibration/charts/star_catalog.h"
#include "common/globals.h"
#include "support/catalog_file.h"
#include "support/plate_support.h"
#include "support/ratio_reporter.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr double kPi = std::numbers::pi;
constexpr int kCharts = NumOfFixedCharts + 1;

// Chart centres in degrees; the last is the camera's (guided, RA 5.5 h,
// Dec 5 deg).
constexpr double kCentreRa[kCharts] = {0, 90, 270, 0, 120, 240, 90, 270, 0, 82.5};
constexpr double kCentreDe[kCharts] = {90, 45, 45, 0, 0, 0, -45, -45, -90, 5};

// The camera view's size D for a guided camera and the limit it gives.
double ViewSize(int fieldSize) {
  return std::sin(fieldSize * kPi / 360.0) * (180 / fieldSize) * fieldSize * kWidth /
         static_cast<double>(kHeight);
}

struct Images {
  std::vector<std::uint8_t> charts[NumOfFixedCharts];
  std::vector<std::uint8_t> view, copy;
  std::uint8_t* pointers[NumOfFixedCharts];
  Images() {
    for (int c = 0; c < NumOfFixedCharts; ++c) {
      charts[c].assign(kWidth * kHeight, 0);
      pointers[c] = charts[c].data();
    }
    view.assign(kWidth * kHeight, 0);
    copy.assign(kWidth * kHeight, 0);
  }
};

// A guided camera looking at (5.5 h, 5 deg) and the catalogue in the current
// directory, for the whole run.
struct Setting {
  TempDir dir;
  PlatePtr plate = NewClearedPlate();
  std::vector<TestStar> catalogue = ReadTestCatalog(TestDataPath("bright_stars.tyc"));
  Setting() {
    std::filesystem::copy_file(TestDataPath("bright_stars.tyc"), dir.File(CatalogFileName));
    std::filesystem::current_path(dir.path());
    plate->CenterRa = static_cast<float>(5.5 * kPi / 12.0);
    plate->CenterDe = static_cast<float>(5.0 * kPi / 180.0);
  }
  static void Use(int fieldSize) {
    ResetSharedSettings();
    ImageWidth = kWidth;
    ImageHeight = kHeight;
    OperationMode = 1;
    FieldSizeDeg = fieldSize;
  }
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

// The star-chart pairs that the first call examines: every star down to
// the camera limit with the camera chart, those down to 4.7 with the nine
// fixed charts too.
int StarChartPairs(int fieldSize) {
  const float limit = CameraMagnitudeLimit(std::fmin(ViewSize(fieldSize), 144.0));
  int pairs = 0;
  for (const TestStar& s : TheSetting().catalogue) {
    if (s.magnitude > limit) break;
    pairs += s.magnitude <= 4.7F ? kCharts : 1;
  }
  return pairs;
}

void BM_DrawSkyChartsFirstCall(benchmark::State& state) {
  const int fieldSize = static_cast<int>(state.range(0));
  Setting& setting = TheSetting();
  Setting::Use(fieldSize);
  Images images;
  for (auto _ : state) {
    ResetSkyCharts();
    if (DrawSkyCharts(setting.plate.get(), nullptr, nullptr, 0, images.view.data(), images.copy.data(),
                      images.pointers) != 0) {
      state.SkipWithError("no catalogue");
      break;
    }
    benchmark::DoNotOptimize(images.view.data());
  }
  const int pairs = StarChartPairs(fieldSize);
  state.SetItemsProcessed(state.iterations() * pairs);
  state.counters["items"] = pairs;
}
BENCHMARK(BM_DrawSkyChartsFirstCall)->Arg(48)->Arg(5)->Unit(benchmark::kMillisecond);

// wcslib's SIN about each chart centre (LONPOLE 180, CD of the chart's
// scale), each chart's stars projected in one call.
void BM_WcslibSinPairs(benchmark::State& state) {
  const int fieldSize = static_cast<int>(state.range(0));
  const double viewSize = std::fmin(ViewSize(fieldSize), 144.0);
  const float limit = CameraMagnitudeLimit(viewSize);
  std::vector<wcsprm> wcs(kCharts);
  std::vector<std::vector<double>> world(kCharts);
  for (int c = 0; c < kCharts; ++c) {
    wcsprm& w = wcs[static_cast<std::size_t>(c)];
    std::vector<double>& sky = world[static_cast<std::size_t>(c)];
    const double radius = c < NumOfFixedCharts ? (kWidth / 2) / 0.85 : (kWidth / 2) / viewSize * 180.0;
    w.flag = -1;
    if (wcsini(1, 2, &w) != 0) std::abort();
    std::snprintf(w.ctype[0], 72, "%s", "RA---SIN");
    std::snprintf(w.ctype[1], 72, "%s", "DEC--SIN");
    w.crval[0] = kCentreRa[c];
    w.crval[1] = kCentreDe[c];
    w.crpix[0] = kWidth / 2 + 1.0;
    w.crpix[1] = kHeight / 2 + 1.0;
    w.lonpole = 180.0;
    w.altlin |= 2;
    w.cd[0] = -180.0 / (kPi * radius);
    w.cd[3] = 180.0 / (kPi * radius);
    if (wcsset(&w) != 0) std::abort();
    for (const TestStar& s : TheSetting().catalogue) {
      if (s.magnitude > limit) break;
      if (c < NumOfFixedCharts && s.magnitude > 4.7F) continue;
      sky.push_back(s.raHours * 15.0);
      sky.push_back(s.deDeg);
    }
  }
  std::size_t most = 0;
  for (const auto& w : world) most = std::max(most, w.size() / 2);
  std::vector<double> phi(most), theta(most), image(2 * most), pixel(2 * most);
  std::vector<int> status(most);
  for (auto _ : state) {
    for (int c = 0; c < kCharts; ++c) {
      const auto i = static_cast<std::size_t>(c);
      wcss2p(&wcs[i], static_cast<int>(world[i].size() / 2), 2, world[i].data(), phi.data(), theta.data(),
             image.data(), pixel.data(), status.data());
      benchmark::DoNotOptimize(pixel.data());
    }
  }
  for (wcsprm& w : wcs) wcsfree(&w);
  const int pairs = StarChartPairs(fieldSize);
  state.SetItemsProcessed(state.iterations() * pairs);
  state.counters["items"] = pairs;
}
BENCHMARK(BM_WcslibSinPairs)->Arg(48)->Arg(5)->Unit(benchmark::kMillisecond);

// One meteor added to built charts: its arrow on every chart that shows it
// and its radiant arc (the high, fast meteor of the radiant arc tests).
void BM_AddMeteor(benchmark::State& state) {
  Setting& setting = TheSetting();
  Setting::Use(48);
  Images images;
  ResetSkyCharts();
  DrawSkyCharts(setting.plate.get(), nullptr, nullptr, 0, images.view.data(), images.copy.data(),
                images.pointers);
  setting.plate->Latitude = 20.0F;
  setting.plate->SiderealTime0h = 3.0F;
  ObservationTime = {1, 0, 0.0F};
  auto track = std::make_unique<MeteorTrack>();
  track->NumOfPoints = 25;
  track->MeanRa[0] = 3.0F;
  track->MeanDe[0] = 40.0F;
  track->MeanRa[24] = 3.5F;
  track->MeanDe[24] = 35.0F;
  track->AngularVelocity = 15.0F;
  for (auto _ : state) {
    DrawSkyCharts(setting.plate.get(), track.get(), nullptr, 0, images.view.data(), images.copy.data(),
                  images.pointers);
    benchmark::DoNotOptimize(images.charts[0].data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["items"] = 1;
}
BENCHMARK(BM_AddMeteor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path home = std::filesystem::current_path();
  const int result = RunWithRatios(argc, argv,
                                   {{"BM_DrawSkyChartsFirstCall/48", "BM_WcslibSinPairs/48"},
                                    {"BM_DrawSkyChartsFirstCall/5", "BM_WcslibSinPairs/5"}});
  std::filesystem::current_path(home);
  return result;
}
