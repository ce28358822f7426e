// Test support for the sky-to-pixel tables: injected allocation failures and
// a way back to the program-start state of the module.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "calibration/sky_to_pixel.h"
#include "calibration/star_catalog.h"
#include "common/globals.h"

// Allocations that succeed before every later one fails (see FailingAllocate).
inline int allocationsBeforeFailure = 0;

// An allocator for ComputeXYAllocate and ProjectRefStarsAllocate that fails
// once allocationsBeforeFailure allocations have succeeded.
inline void* FailingAllocate(std::size_t bytes) {
  if (allocationsBeforeFailure <= 0) return nullptr;
  --allocationsBeforeFailure;
  return std::malloc(bytes);
}

// Frees the tables of ComputeXY through a failed reallocation (a change of
// frame size forces one), so that the next call allocates and builds anew
// with the factor it asks for.  Needs ImageWidth and ImageHeight set.
inline void ForgetSkyToPixelTables() {
  const int width = ImageWidth;
  ComputeXYAllocate = FailingAllocate;
  allocationsBeforeFailure = 0;
  ImageWidth = width + 2;
  float x = 0.0F;
  float y = 0.0F;
  testing::internal::CaptureStdout();
  ComputeXY(nullptr, 1, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F, &x, &y);
  testing::internal::GetCapturedStdout();
  ImageWidth = width;
  ComputeXYAllocate = std::malloc;
}

// Back to the program-start state of both ComputeXY and ProjectRefStars:
// with no catalogue in reach (call it in a directory without one) and no
// memory for the sky-to-pixel tables, a projection that is set up gives up
// its stars, one that is not stays so.  record: any calibrated plate.
inline void ForgetProjection(const PlateSolution* record) {
  ForgetSkyToPixelTables();
  ComputeXYAllocate = FailingAllocate;
  allocationsBeforeFailure = 0;
  int count = 0;
  RefStar list[MaxProjectedStars];
  testing::internal::CaptureStdout();
  ProjectRefStars(record, -1, -1, -1, -1, 0, nullptr, nullptr, 5.0F, &count, list);
  testing::internal::GetCapturedStdout();
  ComputeXYAllocate = std::malloc;
}
