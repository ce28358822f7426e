// The shower assignment of 4,096 synthetic meteors against 24 showers,
// against a plain per-shower baseline built from liberfa: the radiant's
// horizontal position (eraHd2ae), zenith attraction, the apparent radiant
// (eraAe2hd, eraS2c), its distances from the meteor's end points (eraSepp)
// and the same height model and velocity test.  The baseline has no path
// frame and no margin test; it is the least that any assignment does.
#include <erfa.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/shower_entry.h"
#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/shower_assignment.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int kMeteors = 4096;
constexpr double kLatitude = 50.0;
constexpr double kSiderealHours = 3.0;

struct Meteor {
  float raFirst, deFirst, raLast, deLast;  // hours, degrees
  float angularVelocity;                   // degrees per second
};

// A small deterministic generator, so that both sides see the same sky.
class Random {
 public:
  double Uniform(double lo, double hi) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_ = 12345;
};

struct Sky {
  std::vector<Meteor> meteors;
  ShowerEntry showers[MaxShowerEntries];
};

// Meteors start above 20 degrees altitude and run 2 to 25 degrees in a
// random direction at 0.5 to 40 deg/s; radiants anywhere above -30 Dec.
const Sky& SyntheticSky() {
  static const Sky sky = [] {
    Sky s{};
    Random random;
    const double phi = kLatitude * RadiansPerDegree;
    const double lst = kSiderealHours * RadiansPerHour;
    while (static_cast<int>(s.meteors.size()) < kMeteors) {
      const double az = random.Uniform(0.0, TwoPi), alt = std::asin(random.Uniform(std::sin(0.35), 1.0));
      double ha = 0.0, dec = 0.0;
      eraAe2hd(az, alt, phi, &ha, &dec);
      const double ra = lst - ha;
      // Great circle from (ra, dec) in direction `heading` over `length`.
      const double heading = random.Uniform(0.0, TwoPi),
                   length = random.Uniform(2.0, 25.0) * RadiansPerDegree;
      const double dec2 =
          std::asin(std::sin(dec) * std::cos(length) + std::cos(dec) * std::sin(length) * std::cos(heading));
      const double ra2 = ra + std::atan2(std::sin(heading) * std::sin(length) * std::cos(dec),
                                         std::cos(length) - std::sin(dec) * std::sin(dec2));
      s.meteors.push_back(
          {static_cast<float>(eraAnp(ra) * HoursPerRadian), static_cast<float>(dec * DegreesPerRadian),
           static_cast<float>(eraAnp(ra2) * HoursPerRadian), static_cast<float>(dec2 * DegreesPerRadian),
           static_cast<float>(random.Uniform(0.5, 40.0))});
    }
    for (int k = 0; k < MaxShowerEntries; ++k) {
      ShowerEntry& e = s.showers[k];
      std::snprintf(e.Code, sizeof e.Code, "S%02d", k);
      e.RadiantRa = static_cast<float>(random.Uniform(0.0, TwoPi));
      e.RadiantDe = static_cast<float>(std::asin(random.Uniform(-0.5, 1.0)));
      e.RadiantDiameter = 5;
      e.Velocity = static_cast<int>(random.Uniform(15.0, 71.0));
      e.VelocityRange = 0;
    }
    return s;
  }();
  return sky;
}

void BM_AssignShower(benchmark::State& state) {
  const Sky& sky = SyntheticSky();
  ResetSharedSettings();
  EveningDateFlag = 0;
  PathAngleMarginDeg = 10;
  RadiantMarginDeg = 5;
  ObservationTime = {0, 0, 0.0F};
  auto plate = std::unique_ptr<PlateSolution>(new PlateSolution{});
  plate->Latitude = static_cast<float>(kLatitude);
  plate->SiderealTime0h = static_cast<float>(kSiderealHours);
  auto track = std::make_unique<MeteorTrack>();
  ShowerEntry showers[MaxShowerEntries];
  std::memcpy(showers, sky.showers, sizeof showers);
  int assigned = 0;
  for (auto _ : state) {
    assigned = 0;
    for (const Meteor& m : sky.meteors) {
      track->NumOfPoints = 2;
      track->HeightOffset = 0.0F;
      track->MeanRa[0] = m.raFirst;
      track->MeanDe[0] = m.deFirst;
      track->MeanRa[1] = m.raLast;
      track->MeanDe[1] = m.deLast;
      track->AngularVelocity = m.angularVelocity;
      AssignShower(track.get(), plate.get(), showers, MaxShowerEntries);
      assigned += track->ShowerCode[0] != 'S' || track->ShowerCode[1] != 'P' ? 1 : 0;
    }
    benchmark::DoNotOptimize(assigned);
  }
  state.counters["assigned"] = assigned;
  state.counters["items"] = kMeteors;
}
BENCHMARK(BM_AssignShower)->Unit(benchmark::kMillisecond);

// The baseline: for each shower, the apparent radiant through liberfa and
// the height model's expected angular velocity; the shower whose velocity
// fits best wins.
void BM_ErfaPerShowerBaseline(benchmark::State& state) {
  const Sky& sky = SyntheticSky();
  const double phi = kLatitude * RadiansPerDegree;
  const double lst = kSiderealHours * RadiansPerHour;
  int assigned = 0;
  for (auto _ : state) {
    assigned = 0;
    for (const Meteor& m : sky.meteors) {
      double p1[3], p2[3], r[3];
      eraS2c(m.raFirst * RadiansPerHour, m.deFirst * RadiansPerDegree, p1);
      eraS2c(m.raLast * RadiansPerHour, m.deLast * RadiansPerDegree, p2);
      const double length = eraSepp(p1, p2);
      double azFirst = 0.0, elFirst = 0.0;
      eraHd2ae(lst - m.raFirst * RadiansPerHour, m.deFirst * RadiansPerDegree, phi, &azFirst, &elFirst);
      const double sinFirst = std::sin(elFirst);
      double bestMiss = 1e30;
      int best = -1;
      for (int k = 0; k < MaxShowerEntries; ++k) {
        const ShowerEntry& e = sky.showers[k];
        double az = 0.0, el = 0.0;
        eraHd2ae(lst - e.RadiantRa, e.RadiantDe, phi, &az, &el);
        const double v = e.Velocity;
        const double factor = std::sqrt(v * v - 125.0) / v;
        const double w = Pi / 4.0 - el / 2.0;
        const double apparent = el + w - std::asin(factor * std::sin(w));
        if (apparent < 0.0) continue;
        double ha = 0.0, dec = 0.0;
        eraAe2hd(az, apparent, phi, &ha, &dec);
        eraS2c(lst - ha, dec, r);
        const double d1 = eraSepp(p1, r), d2 = eraSepp(p2, r);
        if (d2 < d1) continue;  // the radiant must lie behind the first point
        const double height = 0.48 * v + 79.0 - apparent * DegreesPerRadian / 10.0 +
                              20.0 * length * DegreesPerRadian / m.angularVelocity;
        const double range =
            std::sqrt(40589640.0 * sinFirst * sinFirst + 12742.0 * height + height * height) -
            6371.0 * sinFirst;
        const double expected = DegreesPerRadian * v * std::sin(d1) / range;
        const double miss = std::fabs(m.angularVelocity - expected);
        if (miss <= 0.2 * expected + 2.0 && miss < bestMiss) {
          bestMiss = miss;
          best = k;
        }
      }
      assigned += best >= 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(assigned);
  }
  state.counters["assigned"] = assigned;
  state.counters["items"] = kMeteors;
}
BENCHMARK(BM_ErfaPerShowerBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {{"BM_AssignShower", "BM_ErfaPerShowerBaseline"}});
}
