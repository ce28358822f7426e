// Star detection: eight-connected groups of star pixels become detected stars.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"
#include "calibration/frame_analysis.h"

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
