// The plate solution: fitting the plate constants and turning pixels into sky
// positions.
#pragma once

#include "calibration/calibration.h"

// record: a PlateSolution whose PlateConstants matrix is allocated with
// NumOfPlateConstants rows and 2 columns.  Fits the plate constants to all
// NumOfRefStars stars by unweighted least squares.  With the tangent point
// unset (CenterRa -1.0 and CenterDe 100.0) it first takes the tangent point
// from the normalised sum of the stars' directions and the plate centre from
// their mean pixel position.  Recomputes CenterVector, AxisP and AxisQ and
// raises PlateFitCount.  A singular normal matrix ends the program (GAUSSJ).
void FitPlateConstants(PlateSolution* record);

// record: calibrated PlateSolution; x, y: pixel position; ra: out, hours
// [0, 24); de: out, degrees; xOffset, yOffset: pixels subtracted from x, y;
// raOffset, deOffset: arc minutes subtracted from the results.
// Carries the position from the reference instant (ReferenceDate,
// ReferenceTime) to the observation instant (ObservationDate,
// ObservationTime) by OperationMode: unguided cameras by the elapsed sidereal
// time, guided cameras not at all, anything else as a drifting camera through
// the drift frame of DriftCorrection.  Writes SiderealOffset unless guided.
void ComputeRaDe(const PlateSolution* record, float x, float y, float* ra, float* de,
                 float xOffset, float yOffset, float raOffset, float deOffset);

// ra: hours; de: degrees; a, b: drift frame angles, degrees; direction: 0
// into the drift frame, any other value out of it; raOut: out, hours
// [0, 24); deOut: out, degrees.  The outputs may alias the inputs' variables.
void RotateDriftFrame(float ra, float de, float a, float b, int direction, float* raOut,
                      float* deOut);
