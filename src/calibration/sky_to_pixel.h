// Sky to pixel: the inverse of ComputeRaDe.  The sky position of every point
// of a pixel grid is tabulated once; a query is a pattern search over the
// grid for the point nearest to the star.
#pragma once

#include <cstddef>

#include "calibration/calibration.h"
#include "common/allocation.h"

// The coordinates that ComputeXY gives when it cannot allocate its tables.
inline constexpr float ComputeXYFailedX = -9999.0F;
inline constexpr float ComputeXYFailedY = -9998.0F;

// plate: calibrated PlateSolution; subsample: 0 whole-pixel tables, non-zero
// fifth-pixel tables (kept from then on); ra: hours [0, 24); sinRa, cosRa:
// of ra pi/12; de: degrees [-90, 90]; sinDe, cosDe: of de pi/180; x, y: out,
// pixels, multiples of the table step (1 or 0.2).
// Positions refer to the observation instant (ObservationDate,
// ObservationTime) through ComputeRaDe.  A star outside the frame is pushed
// beyond the nearest edge by its angular distance from it, in pixels of
// FieldSizeDeg / ImageHeight degrees.  When the tables cannot be allocated
// it prints "\nWARNING: Could not allocate memory in ComputeXY.\n" and gives
// ComputeXYFailedX, ComputeXYFailedY; the next call tries again.
// The tables are built on the first call and again on a new calibration
// (another record, or PlateFitCount raised), a change of OperationMode or of
// the frame size; when the observation or reference instant has changed,
// also on a change of the record's contents (compared as a whole only then)
// and for a drifting camera.  For an unguided camera a new instant only
// turns them by the change of SiderealOffset; a guided one keeps them.
void ComputeXY(const PlateSolution* plate, int subsample, float ra, float sinRa, float cosRa,
               float de, float sinDe, float cosDe, float* x, float* y);

// Allocator of the tables: std::malloc unless a test puts in one that fails.
// Whatever it returns is released with std::free.
extern AllocationHook ComputeXYAllocate;

// Puts the module back to program start: frees the tables (the next call
// allocates and builds them anew, whole-pixel unless it asks for fifth
// pixels) and gives ComputeXYAllocate back std::malloc.
void ResetSkyToPixel();
