// Heliocentric positions of the planets from trigonometric series of the
// VSOP87 form, kept in the two files "planets.ndx" and "planets.dat" of the
// data directory (scripts/make-planet-series writes them; body 3 is the
// Earth).
//
// Calling order: AllocPlanetTerms, LoadPlanet for each body needed, any
// number of PlanetHeliocentric calls, FreePlanetTerms.  The module holds one
// term buffer and the index of the bodies loaded into it; one user at a time.
#pragma once

#include <cstdint>

#include "ephemeris/astro_basics.h"

// One term of a series: Amplitude cos(Phase + Frequency tau), tau in Julian
// millennia from J2000.0.  A record of "planets.dat" (24 bytes, little-endian).
struct PlanetTerm {
  double Amplitude;  // radians for L and B, astronomical units for R
  double Phase;      // radians
  double Frequency;  // radians per Julian millennium
};
static_assert(sizeof(PlanetTerm) == 24);

// Where one series lies (4 bytes of an index entry, little-endian).
struct PlanetSeriesRef {
  std::int16_t FirstTerm;  // in the file: record number of the first term;
                           // once loaded: buffer slot just before it
  std::int16_t TermCount;  // number of terms, 0 for an empty series
};

// Coordinates of a body's series: ecliptic longitude, latitude, radius.
inline constexpr int PlanetCoordinates = 3;  // L, B, R
// Series per coordinate: powers 0 to 5 of tau.
inline constexpr int PlanetPowers = 6;

// The index entry of one body: a record of "planets.ndx" (72 bytes, the
// entry of body b at byte 72 b).  Series[c][j] is coordinate c (0 L, 1 B,
// 2 R) and power j; a body's 18 series follow one another in "planets.dat"
// in this order without gaps.
struct PlanetIndexEntry {
  PlanetSeriesRef Series[PlanetCoordinates][PlanetPowers];
};
static_assert(sizeof(PlanetIndexEntry) == 72);

// Body numbers 0 to 8.
inline constexpr int PlanetBodies = 9;
// Slots of the term buffer; slot 0 is never filled, so 2636 terms fit.
inline constexpr int PlanetTermSlots = 2637;

inline constexpr char PlanetIndexFileName[] = "planets.ndx";
inline constexpr char PlanetTermFileName[] = "planets.dat";

// Module state.
struct PlanetSeriesState {
  // PlanetTermSlots terms from AllocPlanetTerms to FreePlanetTerms, else null.
  PlanetTerm* PlanetTerms;
  // Next free slot: 1 after AllocPlanetTerms, 0 without a buffer.
  int NextPlanetTerm;
  // Entries of the loaded bodies, relocated to the buffer; all zero (empty
  // series) for a body not loaded since the allocation.
  PlanetIndexEntry PlanetIndex[PlanetBodies];
};
extern PlanetSeriesState PlanetSeries;

// Allocates the term buffer (releasing one still held), sets NextPlanetTerm
// to 1 and clears PlanetIndex.  Reports nothing: without memory the buffer
// stays null and LoadPlanet refuses.
void AllocPlanetTerms();

// Releases the term buffer and clears PlanetIndex; the state is that of
// program start.
void FreePlanetTerms();

// body: 0 to 8.  Loads the body's entry and terms from
// DataDirectory/planets.ndx and DataDirectory/planets.dat into the next free
// slots.  Returns 1, or 0 after printing an error: a file that cannot be
// opened or read in full (named as it is opened), a body outside 0 to 8, an
// entry with a negative record number or count or with a gap between its
// series, no buffer ("Invalid ephemeris series"), terms that do not fit into
// the free slots ("Ephemeris term buffer full").  A failed load changes
// neither PlanetIndex nor NextPlanetTerm.
int LoadPlanet(int body);

// body: 0 to 8, loaded (an unloaded body or one outside 0 to 8 gives 0, 0,
// 0); T: Julian centuries from J2000.0; out: L [0, 2 pi), B radians,
// R astronomical units.
void PlanetHeliocentric(int body, double T, EclipticPosition* out);
