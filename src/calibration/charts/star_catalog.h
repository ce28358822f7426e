// The star catalogue "refstars.tyc" and its projection into the camera frame.
//
// The catalogue is a headerless sequence of 20-byte little-endian records
// (CatalogStar) in order of ascending magnitude; readers stop at the first
// star fainter than their limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "calibration/calibration.h"
#include "common/allocation.h"

// One catalogue record as it stands in the file (20 bytes, little-endian).
struct CatalogStar {
  std::uint8_t Reserved[4];  // never interpreted; kept with the record
  float Magnitude;           // visual magnitude
  float Ra;                  // right ascension, hours [0, 24)
  float De;                  // declination, degrees [-90, 90]
  float ColorIndex;          // B-V, magnitudes
};
static_assert(sizeof(CatalogStar) == 20);

// Opened by this bare name in the current directory.
inline constexpr char CatalogFileName[] = "refstars.tyc";
inline constexpr std::size_t CatalogRecordSize = 20;
// Room of a projected star list; entries 0 .. 998 are kept, entry 999 is
// overwritten by every further star.
inline constexpr int MaxProjectedStars = 1000;

// file: a catalogue opened in binary mode; star: out.  Reads the next record;
// returns 1, or 0 at the end of the file, where a record cut short counts as
// the end.
int ReadCatalogStar(std::FILE* file, CatalogStar* star);

// plate: calibrated PlateSolution (read only); lineStartRa, lineEndRa:
// hours; lineStartDe, lineEndDe: degrees; lineExtension: the line is drawn
// longer at both ends by 1/lineExtension of its length, 0 for no line (all
// four coordinates -1.0 also switch it off); image: byte image of
// ImageWidth x ImageHeight for image mode, nullptr for list mode; mask: byte
// image or nullptr, a star is used only on a non-zero mask byte;
// magnitudeLimit: magnitudes, faintest star loaded (first set-up) and
// projected; count: in list mode out, the number of list entries; in image
// mode only read; list: room for MaxProjectedStars entries, required in list
// mode, in image mode (when given) only read by the proximity test.
// The first call (and every call after a set-up that failed) loads from the
// catalogue the stars down to the limit whose declination can fall into the
// frame.  Every call then projects them at the observation instant through
// ComputeXY: image mode clears the image and draws each star as an outline
// diamond (one ring more per magnitude brighter than the limit) and the
// marked line with tick and arrow head; list mode fills the list in
// catalogue order with catalogue data and unrounded pixel positions (and,
// with LocalScaleMode 2, the local scale and direction).  A star within 2
// pixels of an earlier list entry is left out.  A missing catalogue, a failed
// allocation or an empty selection leaves count and list untouched.
void ProjectRefStars(const PlateSolution* plate, float lineStartRa, float lineStartDe,
                     float lineEndRa, float lineEndDe, float lineExtension, std::uint8_t* image,
                     const std::uint8_t* mask, float magnitudeLimit, int* count, RefStar* list);

// Allocator of the loaded stars and maps: std::malloc unless a test puts in
// one that fails.  Whatever it returns is released with std::free.
extern AllocationHook ProjectRefStarsAllocate;

// Puts the projection back to program start: frees the loaded stars and
// maps (the next call loads the catalogue again) and gives
// ProjectRefStarsAllocate back std::malloc.
void ResetStarCatalog();
