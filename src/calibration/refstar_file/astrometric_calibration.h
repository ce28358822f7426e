// Astrometric calibration of a camera from its reference stars, with the
// tangent point of the gnomonic projection at the sky position of the plate
// centre, the observed-minus-computed residuals of the stars and the
// calibration report.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

// Star lists up to this length get leave-one-out residuals; longer ones are
// fitted once, and the report lists at most this many stars.
inline constexpr std::int32_t MaxLeaveOneOutStars = 300;

// Root mean squares of one residual pass, for the report.
struct ResidualTotals {
  double allStarRms;    // arc minutes, residuals under the fit with all stars
  double magnitudeRms;  // magnitudes, photometric residuals of the measured stars
};

// record: calibrated PlateSolution; star: a reference star.  Returns the
// angle between the sky position of the star's pixel (X, Y) and its
// catalogue position, arc minutes, from float64 unit vectors.
double StarResidualArcmin(const PlateSolution* record, const RefStar& star);

// record: stars, order and plate centre set, PlateConstants allocated;
// residuals: out, one per star, arc minutes.  Fits around the stars' own
// centre, moves the tangent point to the sky position of the plate centre
// (keeping CenterOfPlateX, CenterOfPlateY) and fits again: one leave-one-out
// fit per star and a fit with all stars for lists of up to
// MaxLeaveOneOutStars, else one fit with all stars.  Sets OperationMode to 1
// (positions at the reference instant); the caller restores it.
void FitAtPlateCentre(PlateSolution* record, float* residuals);

// record: fitted.  Fills the five fields of the report header:
// SiderealTime0h (of ReferenceDate), CenterAlt and CenterAz (the tangent
// point at the reference instant; a guided camera's not-set date is used as
// it stands), FieldWidth and FieldHeight (the angles along the frame's top
// and left edges, degrees).
void ComputeReportFields(PlateSolution* record);

// record: with ComputeReportFields done; fileMode: the operation mode read
// from the file.  Prints the report from the operation mode to the size of
// the field of view.
void PrintReportHead(const PlateSolution* record, std::int32_t fileMode);

// record: fitted.  Sets FieldSizeDeg: the angle between the pixels
// (ImageWidth / 2, 0) and (ImageWidth / 2, ImageHeight - 1), whole degrees.
void ComputeFieldSizeDeg(const PlateSolution* record);

// record: fitted; residuals: those of FitAtPlateCentre; mode: of
// InitRefStars.  Sets OcRms (1.0 when all residuals are 0) and, in modes
// below 1, prints the line of each of the first MaxLeaveOneOutStars stars.
ResidualTotals ResidualStatistics(const PlateSolution* record, const float* residuals, int mode);

// record: calibrated; totals: of ResidualStatistics; faintTenth: of the
// photometric calibration.  Prints the rest of the report and sets
// NominalLimMagnitude.
void PrintReportTail(PlateSolution* record, const ResidualTotals& totals, float faintTenth);
