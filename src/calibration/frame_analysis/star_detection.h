// Star detection: eight-connected groups of star pixels become detected stars.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

// One star found in a frame.
struct DetectedStar {
  float X, Y;             // centroid weighted by gamma-corrected values, pixels; a matched detection holds -X
  float Magnitude;        // PhotometricSlope log10(PixelSum) + PhotometricOffset
  std::int32_t PixelSum;  // sum of GammaTable[v] over the detection's pixels
};

// Detections in use per frame; the table has one more slot as scratch.
inline constexpr int MaxDetectedStars = 999;
inline constexpr int DetectionTableSize = 1000;
// Entries of the flood-fill stack and of each list of matched pairs.
inline constexpr int FillStackSize = 1001;

// plate: PhotometricSlope and PhotometricOffset; starPixels: byte image,
// 0 no star, v > 0 a star pixel of weight GammaTable[v], cleared where
// groups were taken; stars: out, DetectionTableSize entries; stackX, stackY:
// work, FillStackSize entries each.  Returns the number of accepted
// detections (at most MaxDetectedStars): groups of gamma-weighted centroid
// strictly inside the frame's one-pixel border, Magnitude above -1.0 and
// sqrt(pixel count) below MaxStarDiameter + 1.  A group that would need
// more than FillStackSize entries of the stack is split: what the stack
// could not hold is found later in the scan as groups of its own.
int DetectStars(const PlateSolution* plate, std::uint8_t* starPixels, DetectedStar* stars,
                int* stackX, int* stackY);
