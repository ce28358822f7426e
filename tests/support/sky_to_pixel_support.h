// Test support for the sky-to-pixel tables and the catalogue projection:
// injected allocation failures.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "calibration/charts/star_catalog.h"
#include "calibration/sky_to_pixel.h"

// Allocations that succeed before every later one fails (see FailingAllocate).
inline int allocationsBeforeFailure = 0;

// An allocator for ComputeXYAllocate and ProjectRefStarsAllocate that fails
// once allocationsBeforeFailure allocations have succeeded.
inline void* FailingAllocate(std::size_t bytes) {
  if (allocationsBeforeFailure <= 0) return nullptr;
  --allocationsBeforeFailure;
  return std::malloc(bytes);
}

// Earlier names of the module resets (see also PalFrameTest, which resets
// every calibration module around each test).
inline void ForgetSkyToPixelTables() { ResetSkyToPixel(); }
inline void ForgetProjection(const PlateSolution* /*record*/) {
  ResetSkyToPixel();
  ResetStarCatalog();
}
