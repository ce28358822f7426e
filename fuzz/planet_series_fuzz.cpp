// The planetary series files on arbitrary bytes: LoadPlanet of every body
// (and of bodies outside 0 to 8, and before the buffer exists), then
// PlanetHeliocentric of each.
//
// Input, split into the two files: bytes 0-1 the length n of "planets.ndx"
// (little-endian, cut to the bytes that follow), byte 2 the time
// T = (signed byte) / 4 Julian centuries from J2000.0, byte 3 the loads (bits
// 0-3: the first body, modulo 9; bit 7: a load before AllocPlanetTerms),
// then n bytes of "planets.ndx" and the rest "planets.dat".  The loads are
// bodies first, first + 1, ... (modulo 9), then first once more, then -1 and
// 9.
//
// Checked against a model of the buffer built from the input bytes alone:
// each load succeeds exactly when the body's 72-byte entry is in the index,
// its 18 series have no negative record number or count and follow one
// another without gaps, their terms fit into the free slots, and the data
// file holds them; a success puts the entry, relocated, into PlanetIndex and
// the terms, as the file holds them, into the next free slots; a failure
// changes neither PlanetIndex nor NextPlanetTerm nor any used slot.  Every
// loaded series lies within the used slots.  PlanetHeliocentric gives the
// model's sums (std::cos, long double) within rounding, finite and with the
// longitude in [0, 2 pi), for a body whose terms are finite and of moderate
// size (below 1e200); 0, 0, 0 for bodies outside 0 to 8.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/planet_series.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::size_t kSettingsBytes = 4;
constexpr std::size_t kEntryBytes = sizeof(PlanetIndexEntry);
constexpr std::size_t kTermBytes = sizeof(PlanetTerm);
constexpr double kModerate = 1e200;

struct Input {
  const std::uint8_t* index;
  std::size_t indexSize;
  const std::uint8_t* terms;
  std::size_t termsSize;
  double T;
  int firstBody;
  bool loadWithoutBuffer;
};

// What the module must hold: the relocated entries and the used slots.
struct Model {
  int next = 1;
  PlanetIndexEntry index[PlanetBodies] = {};
  std::vector<PlanetTerm> slots = std::vector<PlanetTerm>(1);  // slot 0 never filled
};

std::int16_t LittleEndianShort(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// The body's entry as the index file holds it; false when the file is too short.
bool EntryOf(const Input& in, int body, PlanetIndexEntry* entry) {
  const std::size_t at = kEntryBytes * static_cast<std::size_t>(body);
  if (in.indexSize < at + kEntryBytes) return false;
  const std::uint8_t* p = in.index + at;
  for (auto& coordinate : entry->Series) {
    for (PlanetSeriesRef& series : coordinate) {
      series.FirstTerm = LittleEndianShort(p);
      series.TermCount = LittleEndianShort(p + 2);
      p += 4;
    }
  }
  return true;
}

PlanetTerm TermOf(const Input& in, std::size_t record) {
  PlanetTerm term;
  std::memcpy(&term, in.terms + kTermBytes * record, sizeof term);
  return term;
}

// Loads `body` into the model; false when LoadPlanet must refuse it.
bool ModelLoad(const Input& in, int body, Model* model) {
  if (body < 0 || body >= PlanetBodies) return false;
  PlanetIndexEntry entry;
  if (!EntryOf(in, body, &entry)) return false;
  const long first = entry.Series[0][0].FirstTerm;
  long end = first;
  for (const auto& coordinate : entry.Series) {
    for (const PlanetSeriesRef& series : coordinate) {
      if (series.FirstTerm < 0 || series.TermCount < 0 || series.FirstTerm != end) return false;
      end += series.TermCount;
    }
  }
  const long count = end - first;
  if (count > PlanetTermSlots - model->next) return false;
  if (count > 0 && in.termsSize / kTermBytes < static_cast<std::size_t>(end)) return false;
  for (long r = first; r < end; ++r) model->slots.push_back(TermOf(in, static_cast<std::size_t>(r)));
  const long shift = model->next - 1 - first;
  for (auto& coordinate : entry.Series) {
    for (PlanetSeriesRef& series : coordinate)
      series.FirstTerm = static_cast<std::int16_t>(series.FirstTerm + shift);
  }
  model->index[body] = entry;
  model->next += static_cast<int>(count);
  return true;
}

bool SameTerm(const PlanetTerm& a, const PlanetTerm& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The module's state equals the model's.
void CheckState(const Model& model) {
  FUZZ_CHECK(PlanetSeries.NextPlanetTerm == model.next);
  FUZZ_CHECK(std::memcmp(PlanetSeries.PlanetIndex, model.index, sizeof model.index) == 0);
  FUZZ_CHECK(static_cast<int>(model.slots.size()) == model.next);
  for (int s = 1; s < model.next; ++s) {
    FUZZ_CHECK(SameTerm(PlanetSeries.PlanetTerms[s], model.slots[static_cast<std::size_t>(s)]));
  }
  for (const PlanetIndexEntry& entry : PlanetSeries.PlanetIndex) {
    for (const auto& coordinate : entry.Series) {
      for (const PlanetSeriesRef& series : coordinate) {
        if (series.TermCount == 0) continue;
        FUZZ_CHECK(series.FirstTerm >= 0 && series.FirstTerm + 1 + series.TermCount <= model.next);
      }
    }
  }
}

void Load(const Input& in, int body, Model* model) {
  const bool loads = ModelLoad(in, body, model);
  FUZZ_CHECK(LoadPlanet(body) == (loads ? 1 : 0));
  CheckState(*model);
}

bool IsModerate(double v) { return std::isfinite(v) && std::fabs(v) < kModerate; }

void CheckPosition(const Model& model, int body, double T) {
  EclipticPosition p{-1.0, -1.0, -1.0};
  PlanetHeliocentric(body, T, &p);
  const double tau = T * 0.1;
  long double sums[PlanetCoordinates] = {};
  long double scales[PlanetCoordinates] = {};  // sums of the terms' magnitudes
  bool moderate = true;
  for (int c = 0; c < PlanetCoordinates; ++c) {
    long double power = 1.0L;
    for (const PlanetSeriesRef& series : model.index[body].Series[c]) {
      for (int n = 0; n < series.TermCount; ++n) {
        const PlanetTerm& t = model.slots[static_cast<std::size_t>(series.FirstTerm + 1 + n)];
        moderate = moderate && IsModerate(t.Amplitude) && IsModerate(t.Phase) && IsModerate(t.Frequency);
        // The argument rounded as the module rounds it, in double.
        const double argument = t.Phase + t.Frequency * tau;
        sums[c] +=
            static_cast<long double>(t.Amplitude) * std::cos(static_cast<long double>(argument)) * power;
        scales[c] += std::fabs(static_cast<long double>(t.Amplitude) * power);
      }
      power *= tau;
    }
  }
  if (!moderate) return;
  FUZZ_CHECK(std::isfinite(p.Longitude) && std::isfinite(p.Latitude) && std::isfinite(p.Distance));
  FUZZ_CHECK(p.Longitude >= 0.0 && p.Longitude < TwoPi);
  // The module's cosine is within 4e-16 of the exact one; its sums add up
  // to n terms rounded in double.
  const auto tolerance = [&](int c) { return static_cast<double>(scales[c]) * 1e-12 + 1e-300; };
  FUZZ_CHECK(std::fabs(p.Latitude - static_cast<double>(sums[1])) <= tolerance(1));
  FUZZ_CHECK(std::fabs(p.Distance - static_cast<double>(sums[2])) <= tolerance(2));
  const double turn =
      static_cast<double>(sums[0] - 2.0L * static_cast<long double>(Pi) *
                                        std::floor(sums[0] / (2.0L * static_cast<long double>(Pi))));
  double apart = std::fabs(p.Longitude - turn);
  apart = std::min(apart, TwoPi - apart);
  // Reducing a longitude of many turns costs the precision of its size, and
  // both reduced values are rounded to doubles below 2 pi: a small negative
  // sum lands one unit in the last place of 2 pi (8.9e-16) from the model's.
  const double turnRounding = 2.0 * (TwoPi - std::nextafter(TwoPi, 0.0));
  FUZZ_CHECK(apart <= tolerance(0) + std::fabs(static_cast<double>(sums[0])) * 1e-15 + turnRounding);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingsBytes) return 0;
  Input in{};
  const std::size_t rest = size - kSettingsBytes;
  in.indexSize = std::min<std::size_t>(static_cast<std::size_t>(data[0] | data[1] << 8), rest);
  in.index = data + kSettingsBytes;
  in.terms = in.index + in.indexSize;
  in.termsSize = rest - in.indexSize;
  in.T = static_cast<double>(static_cast<std::int8_t>(data[2])) / 4.0;
  in.firstBody = (data[3] & 15) % PlanetBodies;
  in.loadWithoutBuffer = (data[3] & 0x80) != 0;

  ResetSharedSettings();
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", ScratchDirectory().c_str());
  WriteInputFile(ScratchDirectory() + "/" + PlanetIndexFileName, in.index, in.indexSize);
  WriteInputFile(ScratchDirectory() + "/" + PlanetTermFileName, in.terms, in.termsSize);

  FreePlanetTerms();
  if (in.loadWithoutBuffer) {
    FUZZ_CHECK(LoadPlanet(in.firstBody) == 0);
    FUZZ_CHECK(PlanetSeries.NextPlanetTerm == 0 && PlanetSeries.PlanetTerms == nullptr);
  }
  AllocPlanetTerms();
  FUZZ_CHECK(PlanetSeries.PlanetTerms != nullptr);
  Model model;
  CheckState(model);
  for (int k = 0; k < PlanetBodies; ++k) Load(in, (in.firstBody + k) % PlanetBodies, &model);
  Load(in, in.firstBody, &model);
  Load(in, -1, &model);
  Load(in, PlanetBodies, &model);

  for (int body = 0; body < PlanetBodies; ++body) CheckPosition(model, body, in.T);
  for (const int outside : {-1, PlanetBodies}) {
    EclipticPosition p{-1.0, -1.0, -1.0};
    PlanetHeliocentric(outside, in.T, &p);
    FUZZ_CHECK(p.Longitude == 0.0 && p.Latitude == 0.0 && p.Distance == 0.0);
  }
  FreePlanetTerms();
  ResetSharedSettings();
  return 0;
}
