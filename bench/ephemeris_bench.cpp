// The ephemerides against liberfa and libnova: nutation, the Moon's and the
// Sun's positions, and a day's rising, transit and setting.  Every call
// takes a new instant, so that no library can answer from a cache.  Before
// timing, main checks that the positions agree with liberfa's.
#include <erfa.h>
#include <erfam.h>
#include <libnova/libnova.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/astro_basics.h"
#include "ephemeris/nutation.h"
#include "ephemeris/planet_series.h"
#include "ephemeris/rise_set.h"
#include "ephemeris/sun_moon.h"
#include "support/ratio_reporter.h"

namespace {

constexpr double kArcsecond = RadiansPerDegree / 3600.0;

// Instants from 1950 to 2050, a little over a day apart and at varying
// times of day.
constexpr double kFirstJd = 2433282.5;
constexpr double kSpan = 36525.0;
constexpr double kStep = 1.0 + 1.0 / 7.0;

double NextJd(double jd) {
  jd += kStep;
  return jd < kFirstJd + kSpan ? jd : jd - kSpan;
}

// Site of the rising and setting benchmarks: 51.5 N, 13.25 E.
constexpr double kLongitude = 13.25;
constexpr double kLatitude = 51.5;

// Ecliptic coordinates of date of a GCRS vector (eraEcm06).
void ErfaEclipticOfDate(double jd, double gcrs[3], double* longitude, double* latitude, double* distance) {
  double rm[3][3], v[3];
  eraEcm06(jd, 0.0, rm);
  eraRxp(rm, gcrs, v);
  eraP2s(v, longitude, latitude, distance);
  *longitude = eraAnp(*longitude);
}

// Right ascension and declination of the Sun or the Moon at 0h TT of the
// day before, the day and the day after, apparent (nutation in longitude and
// obliquity), then the day's rising, transit and setting.
struct DayEvents {
  double rise, transit, set;
  int status;
};

DayEvents Events(bool moon, double jd0) {
  const double T = JulianCenturies(jd0 + 66.0 / 86400.0);
  double deltaPsi = 0.0, deltaEpsilon = 0.0;
  Nutation(T, &deltaPsi, &deltaEpsilon);
  const double eps = MeanObliquity(T) + deltaEpsilon;
  double alpha[3], delta[3], distance = 0.0;
  for (int k = 0; k < 3; ++k) {
    EclipticPosition p;
    if (moon) {
      MoonPosition(T + (k - 1) / 36525.0, &p);
    } else {
      SunGeometric(T + (k - 1) / 36525.0, 3, &p);
    }
    EclipticToEquatorial(p.Longitude + deltaPsi, p.Latitude, eps, &alpha[k], &delta[k]);
    if (k == 1) distance = p.Distance;
  }
  const double h0 = moon ? MoonStandardAltitude(std::asin(6378.14 / distance)) : -0.0145;
  DayEvents e{};
  RiseTransitSet(JulianCenturies(jd0), alpha[0], delta[0], alpha[1], delta[1], alpha[2], delta[2], h0,
                 -kLongitude * RadiansPerDegree, kLatitude * RadiansPerDegree, &e.rise, &e.transit, &e.set,
                 &e.status);
  return e;
}

// Runs call(jd) once per iteration, each time at a new instant: `step`
// days on (kStep for a position, whole days for a day's events).
template <class Call>
void EachInstant(benchmark::State& state, double step, Call call) {
  double jd = kFirstJd;
  for (auto _ : state) {
    call(jd);
    jd = NextJd(jd + step - kStep);
  }
  state.counters["items"] = 1;
}

void BM_Nutation(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    double psi = 0.0, eps = 0.0;
    Nutation(JulianCenturies(jd), &psi, &eps);
    benchmark::DoNotOptimize(psi);
    benchmark::DoNotOptimize(eps);
  });
}
BENCHMARK(BM_Nutation);

void BM_eraNut80(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    double psi = 0.0, eps = 0.0;
    eraNut80(jd, 0.0, &psi, &eps);
    benchmark::DoNotOptimize(psi);
    benchmark::DoNotOptimize(eps);
  });
}
BENCHMARK(BM_eraNut80);

// libnova keeps the nutation of the last instant asked for; a new instant
// each call makes it compute.
void BM_ln_get_nutation(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    ln_nutation n;
    ln_get_nutation(jd, &n);
    benchmark::DoNotOptimize(n);
  });
}
BENCHMARK(BM_ln_get_nutation);

void BM_MoonPosition(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    EclipticPosition p;
    MoonPosition(JulianCenturies(jd), &p);
    benchmark::DoNotOptimize(p);
  });
}
BENCHMARK(BM_MoonPosition);

void BM_eraMoon98(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    double pv[2][3];
    eraMoon98(jd, 0.0, pv);
    benchmark::DoNotOptimize(pv);
  });
}
BENCHMARK(BM_eraMoon98);

// The full series (precision 0), as libnova's own equatorial coordinates
// take it.
void BM_ln_get_lunar_ecl_coords(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    ln_lnlat_posn p;
    ln_get_lunar_ecl_coords(jd, &p, 0.0);
    benchmark::DoNotOptimize(p);
  });
}
BENCHMARK(BM_ln_get_lunar_ecl_coords);

void BM_SunGeometric(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    EclipticPosition p;
    SunGeometric(JulianCenturies(jd), 3, &p);
    benchmark::DoNotOptimize(p);
  });
}
BENCHMARK(BM_SunGeometric);

void BM_eraEpv00(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    double pvh[2][3], pvb[2][3];
    benchmark::DoNotOptimize(eraEpv00(jd, 0.0, pvh, pvb));
    benchmark::DoNotOptimize(pvh);
  });
}
BENCHMARK(BM_eraEpv00);

void BM_ln_get_solar_geom_coords(benchmark::State& state) {
  EachInstant(state, kStep, [](double jd) {
    ln_helio_posn p;
    ln_get_solar_geom_coords(jd, &p);
    benchmark::DoNotOptimize(p);
  });
}
BENCHMARK(BM_ln_get_solar_geom_coords);

// A day's events start at 0h UT of a new day each call.
void BM_SunDayEvents(benchmark::State& state) {
  EachInstant(state, 1.0, [](double jd) { benchmark::DoNotOptimize(Events(false, jd)); });
}
BENCHMARK(BM_SunDayEvents);

void BM_ln_get_solar_rst_horizon(benchmark::State& state) {
  EachInstant(state, 1.0, [](double jd) {
    ln_lnlat_posn observer{kLongitude, kLatitude};
    ln_rst_time rst;
    benchmark::DoNotOptimize(ln_get_solar_rst_horizon(jd, &observer, -0.0145 * DegreesPerRadian, &rst));
    benchmark::DoNotOptimize(rst);
  });
}
BENCHMARK(BM_ln_get_solar_rst_horizon);

void BM_MoonDayEvents(benchmark::State& state) {
  EachInstant(state, 1.0, [](double jd) { benchmark::DoNotOptimize(Events(true, jd)); });
}
BENCHMARK(BM_MoonDayEvents);

void BM_ln_get_lunar_rst(benchmark::State& state) {
  EachInstant(state, 1.0, [](double jd) {
    ln_lnlat_posn observer{kLongitude, kLatitude};
    ln_rst_time rst;
    benchmark::DoNotOptimize(ln_get_lunar_rst(jd, &observer, &rst));
    benchmark::DoNotOptimize(rst);
  });
}
BENCHMARK(BM_ln_get_lunar_rst);

// The positions agree with liberfa's before anything is timed (the limits
// of tests/ephemeris).
bool AgreesWithErfa() {
  double worstPsi = 0.0, worstSun = 0.0, worstMoon = 0.0;
  for (double jd = kFirstJd; jd < kFirstJd + kSpan; jd += 101.3) {
    const double T = JulianCenturies(jd);
    double psi = 0.0, eps = 0.0, erfaPsi = 0.0, erfaEps = 0.0;
    Nutation(T, &psi, &eps);
    eraNut80(jd, 0.0, &erfaPsi, &erfaEps);
    worstPsi = std::fmax(worstPsi, std::fmax(std::fabs(psi - erfaPsi), std::fabs(eps - erfaEps)));

    double pvh[2][3], pvb[2][3], sun[3], longitude = 0.0, latitude = 0.0, distance = 0.0;
    eraEpv00(jd, 0.0, pvh, pvb);
    eraSxp(-1.0, pvh[0], sun);
    ErfaEclipticOfDate(jd, sun, &longitude, &latitude, &distance);
    EclipticPosition p;
    SunGeometric(T, 3, &p);
    worstSun = std::fmax(worstSun, std::fabs(std::remainder(p.Longitude - longitude, TwoPi)));

    double pv[2][3];
    eraMoon98(jd, 0.0, pv);
    ErfaEclipticOfDate(jd, pv[0], &longitude, &latitude, &distance);
    MoonPosition(T, &p);
    worstMoon = std::fmax(worstMoon, std::fabs(std::remainder(p.Longitude - longitude, TwoPi)));
  }
  std::printf("largest differences from liberfa: nutation %.4f\", Sun %.3f\", Moon %.3f\"\n",
              worstPsi / kArcsecond, worstSun / kArcsecond, worstMoon / kArcsecond);
  return worstPsi < 0.005 * kArcsecond && worstSun < 1.0 * kArcsecond && worstMoon < 1.5 * kArcsecond;
}

}  // namespace

int main(int argc, char** argv) {
  std::strcpy(DataDirectory, KESTRIX_PLANET_SERIES_DIR);
  AllocPlanetTerms();
  if (LoadPlanet(3) != 1) return 1;
  if (!AgreesWithErfa()) {
    std::fprintf(stderr, "the ephemerides disagree with liberfa; nothing timed\n");
    return 1;
  }
  const int result = RunWithRatios(argc, argv,
                                   {{"BM_Nutation", "BM_eraNut80"},
                                    {"BM_Nutation", "BM_ln_get_nutation"},
                                    {"BM_MoonPosition", "BM_eraMoon98"},
                                    {"BM_MoonPosition", "BM_ln_get_lunar_ecl_coords"},
                                    {"BM_SunGeometric", "BM_eraEpv00"},
                                    {"BM_SunGeometric", "BM_ln_get_solar_geom_coords"},
                                    {"BM_SunDayEvents", "BM_ln_get_solar_rst_horizon"},
                                    {"BM_MoonDayEvents", "BM_ln_get_lunar_rst"}});
  FreePlanetTerms();
  return result;
}
