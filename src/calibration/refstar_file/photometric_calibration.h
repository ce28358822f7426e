// Photometric calibration of a camera from its reference stars: the gamma
// table that linearises pixel values, the photometric equation
// magnitude = a log10(pixel sum) + b, the colour index correction
// c (B-V) + d and the nominal limiting magnitude.
//
// Stars are binned by magnitude in 200 bins of 0.1 magnitude; bin k holds
// the magnitudes within 0.05 of k 0.1 - 10.  The fits run through one point
// per usable bin (the mean log10 pixel sum of its stars against the bin's
// nominal magnitude), leaving out the faintest fifth of the range of usable
// bins, where incompleteness bends the relation.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"

inline constexpr int MagnitudeBinCount = 200;

// Count and sum of log10(pixel sum) of the stars of each magnitude bin; the
// sum of a usable bin is turned into the mean before the fit.
struct MagnitudeBins {
  std::int32_t count[MagnitudeBinCount];
  double sumLog[MagnitudeBinCount];
};

// Usable bins of one pass: lo the lowest, hi the highest (200 and 0 when
// there is none) and top the highest that enters the fit.
struct BinRange {
  int lo;
  int hi;
  int top;
};

// n: points; x, y: n values each; slope, intercept: out, the least-squares
// line y = slope x + intercept (sums in float64).  With no point or with all
// x equal both results are NaN.
void FitLine(int n, const float* x, const float* y, float* slope, float* intercept);

// gamma: gamma of the video signal.  Fills GammaTable: entry v is
// v^(1/gamma), truncated toward zero.
void BuildGammaTable(float gamma);

// magnitude: magnitudes; returns its bin 0 to 199: floor((m + 10.05) 10)
// clamped, and 0 for a value that is not finite.
int MagnitudeBin(double magnitude);

// k: bin; returns its nominal magnitude k 0.1 - 10 (single precision).
float BinMagnitude(int k);

// bins: counts of one pass; n: measured stars.  Returns the magnitude one
// bin brighter than the bin at which the counts, summed from the faintest
// bin down, reach n / 10 (9.9 when n / 10 is 0).
float FaintTenthMagnitude(const MagnitudeBins& bins, int n);

// bins: filled by one pass; n: measured stars.  A bin from 1 up is usable
// when it holds more than n / 100 stars; turns the sums of the usable bins
// into means and returns their range.
BinRange PrepareUsableBins(MagnitudeBins* bins, int n);

// record: reference stars read from a file; x, y: regression arrays of
// MaxRefStars floats.  Builds GammaTable from GammaCorrection and fills
// PhotometricSlope, PhotometricOffset, ColorIndexSlope, ColorIndexOffset and
// MaxRefStarMagnitude.  faintTenth: out, the faint-tenth magnitude of the
// catalogue magnitudes.  Returns 1, or 0 after printing the error when the
// final fit has fewer than five points.
int CalibratePhotometry(PlateSolution* record, float* x, float* y, float* faintTenth);

// slope, offset: photometric equation; faintTenth: magnitudes.  Returns the
// magnitude of the pixel sum GammaTable[15], but not less than faintTenth.
float NominalLimitingMagnitude(float slope, float offset, float faintTenth);
