// Magnitude of one star of a frame from its gamma-corrected pixel sum.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

// plate: calibrated PlateSolution (PhotometricSlope, PhotometricOffset);
// image: byte image of ImageWidth x ImageHeight; bg: background grey level,
// 0..255 (values outside are taken to the nearest end); x, y: a pixel of
// the star, column and row (clamped into the frame).  Returns the magnitude
// PhotometricSlope log10(sum) + PhotometricOffset of the four-connected
// pixels at least bg + 3 around the star pixel within a 51 x 51 window,
// each adding GammaTable[value - bg]; the sum is at least GammaTable[15].
// A star pixel below bg adds GammaTable[0].
float ComputeBrightness(const PlateSolution* plate, const std::uint8_t* image, int bg, int x, int y);

// Puts the module back to program start: frees the fill stacks (the next
// call allocates them again).
void ResetStarBrightness();
