/*
 * Fits the photometric equation in three passes over the stars with a positive pixel sum. The
 * first pass bins the catalogue magnitudes and fits a line through the bin means. The second fits
 * the colour term to what that line leaves of each brighter star's magnitude. The third rebins by
 * colour-corrected magnitude and refits the photometric line. The fits share the caller's x and y
 * arrays, and one MagnitudeBins buffer is cleared between the binning passes.
 */
#include "calibration/refstar_file/photometric_calibration.h"

#include <cmath>
#include <limits>

#include "common/globals.h"
#include "tool/console/messages.h"

namespace {

// Fewest points of the final photometric fit.
constexpr int kMinFitPoints = 5;

void ClearBins(MagnitudeBins* bins) {
  for (int k = 0; k < MagnitudeBinCount; ++k) {
    bins->count[k] = 0;
    bins->sumLog[k] = 0.0;
  }
}

// Bin 0 is left out, since it also takes magnitudes below the bin range and values that are not
// finite. With n 250 a bin needs 3 stars.
bool IsUsable(const MagnitudeBins& bins, int k, int n) { return k >= 1 && bins.count[k] > n / 100; }

// One point per usable bin from lo to top: (mean log10 pixel sum, nominal
// magnitude).  Returns the number of points.
int BinFitPoints(const MagnitudeBins& bins, int n, const BinRange& range, float* x, float* y) {
  int points = 0;
  for (int k = range.lo; k <= range.top; ++k) {
    if (!IsUsable(bins, k, n)) continue;
    x[points] = static_cast<float>(bins.sumLog[k]);
    y[points] = BinMagnitude(k);
    ++points;
  }
  return points;
}

}  // namespace

void FitLine(int n, const float* x, const float* y, float* slope, float* intercept) {
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  float xMin = 0.0F, xMax = 0.0F;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += static_cast<double>(x[i]) * x[i];
    sxy += static_cast<double>(x[i]) * y[i];
    if (i == 0 || x[i] < xMin) xMin = x[i];
    if (i == 0 || x[i] > xMax) xMax = x[i];
  }
  // Without two distinct x the line is undefined.  Rounding can leave the
  // denominator a little off zero for equal x, so the test is on the values.
  if (n == 0 || xMin == xMax) {
    *slope = std::numeric_limits<float>::quiet_NaN();
    *intercept = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  const double count = n;
  // Example: points (0,1), (1,3), (2,5) give n 3, sx 3, sy 9, sxx 5, sxy 13, so the slope is (39 -
  // 27) / (15 - 9) = 2 and the intercept (9 - 6) / 3 = 1.
  const double a = (count * sxy - sx * sy) / (count * sxx - sx * sx);
  *slope = static_cast<float>(a);
  *intercept = static_cast<float>((sy - a * sx) / count);
}

void BuildGammaTable(float gamma) {
  const double exponent = 1.0 / gamma;
  for (int v = 0; v < 256; ++v) GammaTable[v] = static_cast<std::int32_t>(std::pow(v, exponent));
}

int MagnitudeBin(double magnitude) {
  if (!std::isfinite(magnitude)) return 0;
  // The 0.05 centres bin k on its nominal magnitude: 5.37 gives floor(154.2) = 154, whose nominal
  // magnitude is 5.4.
  const double k = std::floor((magnitude + 10.05) * 10.0);
  if (k < 0.0) return 0;
  if (k > MagnitudeBinCount - 1) return MagnitudeBinCount - 1;
  return static_cast<int>(k);
}

float BinMagnitude(int k) { return static_cast<float>(k) * 0.1F - 10.0F; }

float FaintTenthMagnitude(const MagnitudeBins& bins, int n) {
  const int target = n / 10;
  int total = 0;
  int k = MagnitudeBinCount - 1;
  // Example: n 100 gives target 10; if bins 199 to 150 are empty and bin 149 holds 12, the loop
  // stops with k 148, which is 4.8.
  while (total < target && k >= 0) {
    total += bins.count[k];
    --k;
  }
  return BinMagnitude(k);
}

BinRange PrepareUsableBins(MagnitudeBins* bins, int n) {
  BinRange range{MagnitudeBinCount, 0, 0};
  for (int k = 1; k < MagnitudeBinCount; ++k) {
    if (!IsUsable(*bins, k, n)) continue;
    bins->sumLog[k] /= bins->count[k];
    if (range.lo == MagnitudeBinCount) range.lo = k;
    range.hi = k;
  }
  // Example: lo 60 and hi 110 give top 100. With no usable bin, top is 0 - (0 - 200) / 5 = 40,
  // below lo 200, so BinFitPoints adds no point.
  range.top = range.hi - (range.hi - range.lo) / 5;
  return range;
}

int CalibratePhotometry(PlateSolution* record, float* x, float* y, float* faintTenth) {
  BuildGammaTable(GammaCorrection);
  const RefStar* stars = record->RefStars;
  const std::int32_t numStars = record->NumOfRefStars;

  // First pass: bins of the catalogue magnitudes.
  MagnitudeBins bins;
  ClearBins(&bins);
  record->MaxRefStarMagnitude = 0.0F;
  int n = 0;
  for (std::int32_t i = 0; i < numStars; ++i) {
    const RefStar& star = stars[i];
    if (star.PixelSum <= 0) continue;
    if (star.Magnitude > record->MaxRefStarMagnitude) record->MaxRefStarMagnitude = star.Magnitude;
    const int k = MagnitudeBin(star.Magnitude);
    ++bins.count[k];
    bins.sumLog[k] += std::log10(static_cast<double>(star.PixelSum));
    ++n;
  }
  *faintTenth = FaintTenthMagnitude(bins, n);
  BinRange range = PrepareUsableBins(&bins, n);
  const float fitLimit = BinMagnitude(range.top);
  int points = BinFitPoints(bins, n, range, x, y);
  FitLine(points, x, y, &record->PhotometricSlope, &record->PhotometricOffset);

  // Colour pass: what the colour leaves of each brighter star's magnitude.
  const double a = record->PhotometricSlope;
  const double b = record->PhotometricOffset;
  points = 0;
  for (std::int32_t i = 0; i < numStars; ++i) {
    const RefStar& star = stars[i];
    if (star.PixelSum <= 0 || !(star.Magnitude < fitLimit)) continue;
    x[points] = star.ColorIndex;
    y[points] = static_cast<float>(a * std::log10(static_cast<double>(star.PixelSum)) + b - star.Magnitude);
    ++points;
  }
  FitLine(points, x, y, &record->ColorIndexSlope, &record->ColorIndexOffset);

  // Third pass: bins of the colour-corrected magnitudes.
  const double c = record->ColorIndexSlope;
  const double d = record->ColorIndexOffset;
  ClearBins(&bins);
  for (std::int32_t i = 0; i < numStars; ++i) {
    const RefStar& star = stars[i];
    if (star.PixelSum <= 0) continue;
    // A NaN colour fit, from fewer than two distinct colour indices, makes this NaN, and
    // MagnitudeBin puts the star into the unused bin 0.
    const int k = MagnitudeBin(c * star.ColorIndex + star.Magnitude + d);
    ++bins.count[k];
    bins.sumLog[k] += std::log10(static_cast<double>(star.PixelSum));
  }
  // The third pass keeps the first pass's stars, so the count n and with it the usability
  // threshold stay valid.
  range = PrepareUsableBins(&bins, n);
  points = BinFitPoints(bins, n, range, x, y);
  FitLine(points, x, y, &record->PhotometricSlope, &record->PhotometricOffset);
  if (points < kMinFitPoints) {
    ReportMessage("\nERROR: Reference star file '%s' contains too few brightness measurements!\n",
                  RefStarFileName);
    return 0;
  }
  return 1;
}

float NominalLimitingMagnitude(float slope, float offset, float faintTenth) {
  const auto magnitude =
      static_cast<float>(slope * std::log10(static_cast<double>(GammaTable[15])) + offset);
  return magnitude < faintTenth ? faintTenth : magnitude;
}
