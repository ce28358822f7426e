// The reference star reader: reads a reference star file, calibrates the
// camera photometrically and astrometrically and prints the report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calibration/calibration.h"
#include "common/allocation.h"

// record: the PlateSolution to fill (cleared by the caller before a reading
// call); image: a byte image of ImageWidth x ImageHeight for the calibration
// grid, needed in modes 0 and above only; mode: below 0 read, calibrate and
// report; 0 also draw the grid; 1 refit a record filled earlier; 2 and above
// refit and draw.  Reads the file named by RefStarFileName.
// Positions inside the call are those of the reference instant (OperationMode
// 1); on return OperationMode holds the file's mode after a reading call and
// its earlier value after a refit.
// Returns 1 on success, 0 on failure (the message stays in MessageBuffer).
int InitRefStars(PlateSolution* record, std::uint8_t* image, int mode);

// Residual of each reference star of the latest call, arc minutes: the
// leave-one-out residual for lists of up to 300 stars, else the residual
// under the fit with all stars.  Allocated for MaxRefStars entries on the
// first call of InitRefStars and kept for the program's life; null before.
extern float* OcResiduals;

// Allocator of the work arrays: std::malloc unless a test puts in one that
// fails.  What it returns is kept for the program's life.
extern AllocationHook InitRefStarsAllocate;

// Puts the reader back to program start: frees the work arrays (OcResiduals
// becomes null; the next call allocates them again) and gives
// InitRefStarsAllocate back std::malloc.
void ResetRefStars();
