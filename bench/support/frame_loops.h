// Loops over every pixel of a frame that several benchmarks time.
#pragma once

#include "calibration/calibration.h"
#include "calibration/plate.h"

// ComputeRaDe of every pixel of a width x height frame, row by row; returns
// the sum of the results so that the work cannot be left out.
inline float ComputeRaDeOverFrame(const PlateSolution* record, int width, int height) {
  float sink = 0.0F;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float ra = 0.0F, de = 0.0F;
      ComputeRaDe(record, static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
      sink += ra + de;
    }
  }
  return sink;
}
