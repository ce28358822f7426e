// Picture of a camera's calibration in a byte image: the lines of constant
// right ascension and declination as the plate solution maps them onto the
// frame, and a diamond at every reference star that grows with its residual.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

// Spacing of the grid lines: a line every 1 / raMultiplier hours of right
// ascension and every deDivisor degrees of declination.
struct GridSpacing {
  int raMultiplier;
  int deDivisor;
};

// fieldSizeDeg: extent of the field, whole degrees.  Returns 1 h and 10
// degrees above 100, 0.5 h and 5 degrees from 51, 0.2 h and 2 degrees from
// 26, else 0.1 h and 1 degree.
GridSpacing GridSpacingFor(int fieldSizeDeg);

// residual, scale: arc minutes.  Returns the radius of a star's mark:
// floor(3 residual / scale) within 1 to 7, and 1 when the quotient is not a
// finite number.
int StarMarkRadius(float residual, float scale);

// record: calibrated; image: byte image of ImageWidth x ImageHeight, cleared
// and drawn into; residualScale: arc minutes; residuals: one per star, arc
// minutes.  Samples every second pixel in both directions and marks the
// pixel between two samples whose cells of right ascension and declination
// (by GridSpacingFor(FieldSizeDeg)) differ, then draws a filled diamond of
// StarMarkRadius at every star.  Marks are 255.  Pixel positions are those
// of ComputeRaDe under the current OperationMode.
void DrawCalibrationGrid(const PlateSolution* record, std::uint8_t* image, float residualScale,
                         const float* residuals);
