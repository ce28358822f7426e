// The observing-night engine on a winter night (50N 10E, 2021-12-13 17:00
// for 13 h) against libnova's answers to the same questions: the Moon's
// rising, transit and setting, the Sun's rising and setting at -0.8308
// degrees and at -12 degrees, and the Moon's illuminated disk.  And the
// whole report on that night with its output discarded (target: under 2 ms).
#include <fcntl.h>
#include <libnova/libnova.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calibration/calibration.h"
#include "common/globals.h"
#include "ephemeris/night_events.h"
#include "ephemeris/night_report.h"
#include "support/ratio_reporter.h"

namespace {

constexpr double kLatitude = 50.0, kLongitude = 10.0;
// 2021-12-13 17:00 to 2021-12-14 06:00 UT as day numbers of December.
constexpr double kStart = 13.0 + 17.0 / 24.0, kEnd = 14.0 + 6.0 / 24.0;

void UseSeriesFiles() {
  ResetSharedSettings();
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", KESTRIX_PLANET_SERIES_DIR);
}

void BM_ComputeNightEvents(benchmark::State& state) {
  UseSeriesFiles();
  double out[12] = {};
  for (auto _ : state) {
    const int result = ComputeNightEvents(2021, 12, kStart, kEnd, -12, kLongitude, kLatitude, 3.0, 40.0,
                                          &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                                          &out[7], &out[8], &out[9], &out[10], &out[11]);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(out);
  }
  state.counters["items"] = 1;
  ResetSharedSettings();
}
BENCHMARK(BM_ComputeNightEvents)->Unit(benchmark::kMicrosecond);

void BM_libnova_night(benchmark::State& state) {
  ln_lnlat_posn observer{kLongitude, kLatitude};
  ln_date date{2021, 12, 13, 23, 30, 0.0};  // the middle of the window
  const double jd = ln_get_julian_day(&date);
  for (auto _ : state) {
    ln_rst_time moon{}, sun{}, dark{};
    const int m = ln_get_lunar_rst(jd, &observer, &moon);
    const int s = ln_get_solar_rst_horizon(jd, &observer, -0.8308, &sun);
    const int d = ln_get_solar_rst_horizon(jd, &observer, -12.0, &dark);
    const double disk = ln_get_lunar_disk(jd);
    benchmark::DoNotOptimize(m + s + d);
    benchmark::DoNotOptimize(disk);
    benchmark::DoNotOptimize(moon);
    benchmark::DoNotOptimize(sun);
    benchmark::DoNotOptimize(dark);
  }
  state.counters["items"] = 1;
}
BENCHMARK(BM_libnova_night)->Unit(benchmark::kMicrosecond);

// The report's lines go to /dev/null while it runs.
void BM_ComputeSunAndMoon(benchmark::State& state) {
  UseSeriesFiles();
  auto plate = std::unique_ptr<PlateSolution>(new PlateSolution{});
  plate->Latitude = static_cast<float>(kLatitude);
  plate->Longitude = static_cast<float>(kLongitude);
  ReferenceDate = {2021, 12, 13};
  ReferenceTime = {17, 0, 0};
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  for (auto _ : state) {
    ObservationDate = {13, 12, 2021};
    ObservationTime = {17, 0, 0.0F};
    ObservationDuration = 13.0F;
    OperationMode = 0;
    SolarAltitudeMode = 0;
    SunAltitudeLimit = -12;
    RestartTimeCheck = 1;
    RecognitionRestartTime = {17, 0, 0};
    benchmark::DoNotOptimize(ComputeSunAndMoon(plate.get()));
  }
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(null);
  state.counters["items"] = 1;
  ResetSharedSettings();
}
BENCHMARK(BM_ComputeSunAndMoon)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {{"BM_ComputeNightEvents", "BM_libnova_night"}});
}
