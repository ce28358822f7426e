// The Earth's planetary series, loaded from the files the build writes
// (KESTRIX_PLANET_SERIES_DIR, defined for targets that link
// kestrix_planet_series), for the life of one test.
#pragma once

#include <cstring>

#include "common/globals.h"
#include "ephemeris/planet_series.h"

class LoadedEarthSeries {
 public:
  // Sets DataDirectory to the build's series files and loads body 3;
  // loaded() tells whether it worked.
  LoadedEarthSeries() {
    ResetSharedSettings();
    std::strcpy(DataDirectory, KESTRIX_PLANET_SERIES_DIR);
    AllocPlanetTerms();
    loaded_ = LoadPlanet(3) == 1;
  }
  ~LoadedEarthSeries() {
    FreePlanetTerms();
    ResetSharedSettings();
  }
  LoadedEarthSeries(const LoadedEarthSeries&) = delete;
  LoadedEarthSeries& operator=(const LoadedEarthSeries&) = delete;

  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};
