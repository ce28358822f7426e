// The plate solution: fitting the plate constants and turning pixels into sky
// positions.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

// record: a PlateSolution whose PlateConstants matrix is allocated with
// NumOfPlateConstants rows and 2 columns.  Fits the plate constants to all
// NumOfRefStars stars by unweighted least squares.  With the tangent point
// unset (CenterRa -1.0 and CenterDe 100.0) it first takes the tangent point
// from the normalised sum of the stars' directions and the plate centre from
// their mean pixel position.  Recomputes CenterVector, AxisP and AxisQ and
// raises PlateFitCount.  A singular normal matrix ends the program (GAUSSJ).
void FitPlateConstants(PlateSolution* record);

// How a position is carried from the reference instant to the observation
// instant.
struct SkyTransfer {
  std::int32_t Mode;     // 0 unguided, 1 guided, any other value drifting (OperationMode)
  double SiderealHours;  // from the reference to the observation instant; 0 when guided
  float Drift[3];        // drift frame a, b (degrees) and rate c (DriftCorrection)
};

// Returns the transfer of the shared settings: OperationMode, the sidereal
// hours from ReferenceDate/ReferenceTime to ObservationDate/ObservationTime
// (kept for the last pair of instants, not computed when guided) and
// DriftCorrection.
SkyTransfer CurrentSkyTransfer();

// record: calibrated PlateSolution; x, y: pixel position; xOffset, yOffset:
// pixels subtracted from x, y; raOffset, deOffset: arc minutes subtracted
// from the results; transfer: how the position is carried; ra: out, hours
// [0, 24) (unwrapped when guided); de: out, degrees.  The pixel's position
// at the reference instant, carried to the observation instant: unguided
// cameras by the sidereal hours, guided cameras not at all, anything else as
// a drifting camera through its drift frame.  Reads no shared setting.
void PixelToSky(const PlateSolution* record, float x, float y, float xOffset, float yOffset, float raOffset,
                float deOffset, const SkyTransfer& transfer, float* ra, float* de);

// record: calibrated PlateSolution; x, y: pixel position; ra: out, hours
// [0, 24); de: out, degrees; xOffset, yOffset: pixels subtracted from x, y;
// raOffset, deOffset: arc minutes subtracted from the results.
// PixelToSky with CurrentSkyTransfer(): carries the position from the
// reference instant (ReferenceDate, ReferenceTime) to the observation instant
// (ObservationDate, ObservationTime) by OperationMode.  Writes SiderealOffset
// unless guided.
void ComputeRaDe(const PlateSolution* record, float x, float y, float* ra, float* de,
                 float xOffset, float yOffset, float raOffset, float deOffset);

// ra: hours; de: degrees; a, b: drift frame angles, degrees; direction: 0
// into the drift frame, any other value out of it; raOut: out, hours
// [0, 24); deOut: out, degrees.  The outputs may alias the inputs' variables.
void RotateDriftFrame(float ra, float de, float a, float b, int direction, float* raOut,
                      float* deOut);

// Puts the caches of this module (the sidereal hours of the last instants,
// the drift frame's sines and cosines) back to program start.  PlateFitCount
// keeps counting: caches elsewhere compare against it.
void ResetPlate();
