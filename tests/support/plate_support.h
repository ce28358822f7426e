// Test support for plate solutions: an owned, cleared record, allocated and
// freed as the tool does it.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "calibration/calibration.h"
#include "support/textbook_astronomy.h"

// A PlateSolution filled with zero bytes, as the tool allocates it; frees its
// plate-constant matrix with it.
struct PlateDeleter {
  void operator()(PlateSolution* record) const { FreePlateSolution(record); }
};
using PlatePtr = std::unique_ptr<PlateSolution, PlateDeleter>;

inline PlatePtr NewClearedPlate() { return PlatePtr(NewPlateSolution()); }

// Sets the order and allocates the matching plate-constant matrix.
inline void AllocatePlateConstants(PlateSolution* record, int order) {
  record->OrderOfPlateConstants = static_cast<std::int16_t>(order);
  (void)ReallocatePlateConstants(record);
}

// The textbook projection helpers of support/textbook_astronomy.h under
// their earlier unqualified names.  A library function of the same name and
// signature is a compile error with these, not a silent merge.
using textbook::GnomonicToSky;
using textbook::SeparationDeg;
using textbook::SkyPosition;
using textbook::SkyToGnomonic;
