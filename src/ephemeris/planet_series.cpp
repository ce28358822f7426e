/*
 * Keeps one global term buffer and, for each body, its index entry rewritten to point into that
 * buffer. AllocPlanetTerms creates the buffer with slot 0 left unused. LoadPlanet appends one
 * body's terms after NextPlanetTerm and installs its entry only after every check and read has
 * succeeded. PlanetHeliocentric sums the loaded series, and FreePlanetTerms returns everything to
 * its starting state. Bodies can be loaded in any order, and each load takes the next free run of
 * slots.
 */
#include "ephemeris/planet_series.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/globals.h"
#include "common/paths.h"
#include "ephemeris/series_cosine.h"
#include "tool/console/messages.h"

// The files are little-endian and are read as they stand.
static_assert(std::endian::native == std::endian::little);

PlanetSeriesState PlanetSeries = {nullptr, 0, {}};

namespace {

// A zeroed entry has every TermCount at 0, which is what makes an unloaded body evaluate to 0, 0,
// 0.
void ClearIndex() { std::memset(PlanetSeries.PlanetIndex, 0, sizeof PlanetSeries.PlanetIndex); }

void ReportInvalidSeries(int body) {
  ReportMessage("\nERROR: Invalid ephemeris series of body %d in LoadPlanet.\n", body);
}

void ReportFullBuffer(int body, int count, int free) {
  ReportMessage("\nERROR: Ephemeris term buffer full: %d terms of body %d, %d free slots in LoadPlanet.\n",
                count, body, free);
}

// Closes both files on every way out of LoadPlanet.
struct SeriesFiles {
  std::FILE* index = nullptr;
  std::FILE* terms = nullptr;
  // The files are closed in reverse order of opening, so each early return in LoadPlanet needs no
  // cleanup of its own.
  ~SeriesFiles() {
    if (terms != nullptr) std::fclose(terms);
    if (index != nullptr) std::fclose(index);
  }
};

// Number of terms of the entry's 18 series, or -1 when a record number or a
// count is negative or a series does not start where the one before it ends.
int CountTerms(const PlanetIndexEntry& entry) {
  // The series of an entry must be contiguous. For example, with L0 at record 100 holding 5 terms,
  // L1 must start at 105.
  const int first = entry.Series[0][0].FirstTerm;
  int next = first;
  for (const auto& coordinate : entry.Series) {
    for (const PlanetSeriesRef& series : coordinate) {
      if (series.FirstTerm < 0 || series.TermCount < 0 || series.FirstTerm != next) return -1;
      next += series.TermCount;
    }
  }
  // This is the total number of terms across all 18 series, stored as one run starting at record
  // first.
  return next - first;
}

}  // namespace

void AllocPlanetTerms() {
  std::free(PlanetSeries.PlanetTerms);
  PlanetSeries.PlanetTerms =
      static_cast<PlanetTerm*>(std::malloc(sizeof(PlanetTerm) * static_cast<std::size_t>(PlanetTermSlots)));
  // Slot 0 stays empty so that a relocated FirstTerm, which points one slot before a series, is
  // never negative. If malloc fails, NextPlanetTerm is set to 0 and LoadPlanet refuses, because
  // PlanetTerms is null.
  PlanetSeries.NextPlanetTerm = PlanetSeries.PlanetTerms != nullptr ? 1 : 0;
  ClearIndex();
}

void FreePlanetTerms() {
  std::free(PlanetSeries.PlanetTerms);
  PlanetSeries.PlanetTerms = nullptr;
  PlanetSeries.NextPlanetTerm = 0;
  ClearIndex();
}

int LoadPlanet(int body) {
  // Bad input is rejected before any file is opened, so nothing is left half done.
  if (body < 0 || body >= PlanetBodies || PlanetSeries.PlanetTerms == nullptr) {
    ReportInvalidSeries(body);
    return 0;
  }

  SeriesFiles files;
  files.index = std::fopen(DataFilePath(DataDirectory, PlanetIndexFileName).c_str(), "rb");
  if (files.index == nullptr) {
    ReportMessage("\nERROR: Could not open ephemeris index file '%s' for read!\n", PlanetIndexFileName);
    return 0;
  }
  files.terms = std::fopen(DataFilePath(DataDirectory, PlanetTermFileName).c_str(), "rb");
  if (files.terms == nullptr) {
    ReportMessage("\nERROR: Could not open ephemeris data file '%s' for read!\n", PlanetTermFileName);
    return 0;
  }

  PlanetIndexEntry entry;
  // Each entry is 72 bytes, so body 3's entry starts at byte 216.
  if (std::fseek(files.index, static_cast<long>(sizeof entry) * body, SEEK_SET) != 0 ||
      std::fread(&entry, sizeof entry, 1, files.index) != 1) {
    ReportMessage("\nERROR: Could not read ephemeris index file '%s'!\n", PlanetIndexFileName);
    return 0;
  }

  const int count = CountTerms(entry);
  const int next = PlanetSeries.NextPlanetTerm;
  if (count < 0) {
    ReportInvalidSeries(body);
    return 0;
  }
  // The count is compared against the slots still free rather than adding next and count. A
  // failure here leaves the buffer and the index untouched.
  if (count > PlanetTermSlots - next) {
    ReportFullBuffer(body, count, PlanetTermSlots - next);
    return 0;
  }

  // The terms go into free slots first; only a complete read makes them the
  // body's.
  const int first = entry.Series[0][0].FirstTerm;
  // A body whose series are all empty skips reading but is still installed.
  if (count > 0 &&
      (std::fseek(files.terms, static_cast<long>(sizeof(PlanetTerm)) * first, SEEK_SET) != 0 ||
       std::fread(PlanetSeries.PlanetTerms + next, sizeof(PlanetTerm), static_cast<std::size_t>(count),
                  files.terms) != static_cast<std::size_t>(count))) {
    ReportMessage("\nERROR: Could not read ephemeris data file '%s'!\n", PlanetTermFileName);
    return 0;
  }

  // Each FirstTerm becomes the slot just before the series' first term.
  const int offset = next - first - 1;
  for (auto& coordinate : entry.Series) {
    for (PlanetSeriesRef& series : coordinate) {
      series.FirstTerm = static_cast<std::int16_t>(series.FirstTerm + offset);
    }
  }
  // The entry is copied in only after a complete read, which is why a failed load never changes
  // PlanetIndex.
  PlanetSeries.PlanetIndex[body] = entry;
  PlanetSeries.NextPlanetTerm = next + count;
  return 1;
}

void PlanetHeliocentric(int body, double T, EclipticPosition* out) {
  double values[PlanetCoordinates] = {0.0, 0.0, 0.0};
  if (body >= 0 && body < PlanetBodies) {
    // T is in centuries and the series use millennia.
    const double tau = T * 0.1;
    const PlanetIndexEntry& entry = PlanetSeries.PlanetIndex[body];
    for (int c = 0; c < PlanetCoordinates; ++c) {
      double power = 1.0;
      for (const PlanetSeriesRef& series : entry.Series[c]) {
        if (series.TermCount > 0) {
          // The +1 undoes the relocation, which stored the slot just before the first term.
          const PlanetTerm* term = PlanetSeries.PlanetTerms + series.FirstTerm + 1;
          double sum = 0.0;
          for (int n = 0; n < series.TermCount; ++n, ++term) {
            sum += term->Amplitude * SeriesCosine(term->Phase + term->Frequency * tau);
          }
          values[c] += sum * power;
        }
        // power grows even for an empty series, so series j is always weighted by tau^j.
        power *= tau;
      }
    }
  }
  // Only the longitude is reduced to [0, 2π); latitude and radius are returned as summed.
  out->Longitude = ReduceAngle(values[0]);
  out->Latitude = values[1];
  out->Distance = values[2];
}
