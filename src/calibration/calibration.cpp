/*
 * Manages a PlateSolution's memory: calloc gives a zeroed record, and the plate-constant matrix is
 * sized from the order, freed before reallocation and nulled after freeing, so a second free does
 * nothing.
 */
#include "calibration/calibration.h"

#include <cstdlib>

#include "calibration/geometry/least_squares.h"

std::int16_t PlateConstantCount(int order) {
  // Example: order 2 gives 3 * 4 / 2 = 6 terms per axis.
  return static_cast<std::int16_t>((order + 1) * (order + 2) / 2);
}

PlateSolution* NewPlateSolution() {
  return static_cast<PlateSolution*>(std::calloc(1, sizeof(PlateSolution)));
}

bool ReallocatePlateConstants(PlateSolution* record) {
  FreePlateConstants(record);
  // Set before allocating, because FreePlateConstants frees with this same row count.
  record->NumOfPlateConstants = PlateConstantCount(record->OrderOfPlateConstants);
  record->PlateConstants = AllocMatrix(1, record->NumOfPlateConstants, 1, 2);
  return record->PlateConstants != nullptr;
}

void FreePlateConstants(PlateSolution* record) {
  if (record->PlateConstants == nullptr) return;
  FreeMatrix(record->PlateConstants, 1, record->NumOfPlateConstants, 1, 2);
  record->PlateConstants = nullptr;
}

void FreePlateSolution(PlateSolution* record) {
  if (record == nullptr) return;
  FreePlateConstants(record);
  std::free(record);
}
