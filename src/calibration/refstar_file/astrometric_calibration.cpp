/*
 * Calibrates a camera's astrometry from its reference stars and writes the calibration report.
 * FitAtPlateCentre fits twice: first around the stars' own centre, then with the tangent point
 * moved to the sky position of the plate centre. Its residuals come from leave-one-out fits or
 * from a single fit with all stars. Every sky position here goes through ComputeRaDe, so results
 * depend on OperationMode and the shared date settings when the call is made. The order is fit,
 * ComputeReportFields, PrintReportHead, ResidualStatistics (which sets OcRms), then
 * PrintReportTail, since each step reads what the one before it wrote.
 */
#include "calibration/refstar_file/astrometric_calibration.h"

#include <cmath>
#include <cstdio>

#include "calibration/geometry/horizontal.h"
#include "calibration/geometry/sphere.h"
#include "calibration/plate.h"
#include "calibration/refstar_file/photometric_calibration.h"
#include "common/globals.h"
#include "common/units.h"
#include "tool/console/messages.h"

namespace {

// Angle between the sky positions of two pixels, degrees.
double PixelSeparationDeg(const PlateSolution* record, float x1, float y1, float x2, float y2) {
  float ra1 = 0.0F, de1 = 0.0F, ra2 = 0.0F, de2 = 0.0F;
  // Both pixels use zero offsets, so under OperationMode 1 the angle is between their positions at
  // the reference instant.
  ComputeRaDe(record, x1, y1, &ra1, &de1, 0.0F, 0.0F, 0.0F, 0.0F);
  ComputeRaDe(record, x2, y2, &ra2, &de2, 0.0F, 0.0F, 0.0F, 0.0F);
  return PositionSeparation(ra1, de1, ra2, de2) * DegreesPerRadian;
}

// The tangent point in the report's units: right ascension hours and
// declination degrees.
double CenterRaHours(const PlateSolution* record) { return record->CenterRa * 12.0 / Pi; }
// CenterRa and CenterDe are stored in radians; for example, a CenterRa of pi/2 reports as 6 h.
double CenterDeDegrees(const PlateSolution* record) { return record->CenterDe * DegreesPerRadian; }

}  // namespace

double StarResidualArcmin(const PlateSolution* record, const RefStar& star) {
  float ra = 0.0F, de = 0.0F;
  ComputeRaDe(record, star.X, star.Y, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
  return PositionSeparation(ra, de, star.Ra, star.De) * DegreesPerRadian * 60.0;
}

void FitAtPlateCentre(PlateSolution* record, float* residuals) {
  // First fit, about the stars' own centre.
  const float centerX = record->CenterOfPlateX;
  const float centerY = record->CenterOfPlateY;
  // These marker values make FitPlateConstants derive the tangent point from the stars and
  // overwrite CenterOfPlateX/Y with their mean pixel position, which is why the centre was saved
  // first.
  record->CenterRa = -1.0F;
  record->CenterDe = 100.0F;
  FitPlateConstants(record);

  // From here on every position is that of the reference instant.
  OperationMode = 1;
  float ra = 0.0F, de = 0.0F;
  ComputeRaDe(record, centerX, centerY, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
  // Puts back the centre that the first fit replaced. CenterRa and CenterDe are now set, so later
  // fits keep both.
  record->CenterOfPlateX = centerX;
  record->CenterOfPlateY = centerY;
  // ComputeRaDe returns hours and degrees, but the tangent point is kept in radians.
  record->CenterRa = static_cast<float>(ra * Pi / 12.0);
  record->CenterDe = static_cast<float>(de * Pi / 180.0);

  const std::int32_t n = record->NumOfRefStars;
  RefStar* stars = record->RefStars;
  if (n <= MaxLeaveOneOutStars) {
    // Star i is left out by putting the last star in its place.
    record->NumOfRefStars = n - 1;
    for (std::int32_t i = 0; i < n; ++i) {
      const RefStar left = stars[i];
      stars[i] = stars[n - 1];
      FitPlateConstants(record);
      residuals[i] = static_cast<float>(StarResidualArcmin(record, left));
      // Restoring each star before the next pass keeps the list in order, so the fit with all
      // stars below sees the original list.
      stars[i] = left;
    }
    record->NumOfRefStars = n;
    FitPlateConstants(record);
  } else {
    FitPlateConstants(record);
    for (std::int32_t i = 0; i < n; ++i) {
      residuals[i] = static_cast<float>(StarResidualArcmin(record, stars[i]));
    }
  }
}

void ComputeReportFields(PlateSolution* record) {
  record->SiderealTime0h = static_cast<float>(
      SiderealTimeAt0h(ReferenceDate.Year, ReferenceDate.Month, ReferenceDate.Day, record->Longitude));
  // The tangent point at the reference instant.  A guided camera's file has
  // no date: the not-set values are used as they stand.
  const Instant reference = ReferenceInstant();
  const Instant midnight{reference.Year, reference.Month, reference.Day, 0, 0, 0.0};
  // The local sidereal time of the reference instant: the value at 0h plus the sidereal hours
  // elapsed since midnight.
  const double lst = record->SiderealTime0h + SiderealHoursBetween(midnight, reference);
  ComputeAltAz(static_cast<float>(CenterRaHours(record)), static_cast<float>(CenterDeDegrees(record)),
               static_cast<float>(lst), record->Latitude, &record->CenterAz, &record->CenterAlt);

  const auto width = static_cast<float>(ImageWidth);
  const auto height = static_cast<float>(ImageHeight);
  // The top edge runs from pixel 0 to pixel width, and the left edge from 0 to height.
  record->FieldWidth = static_cast<float>(PixelSeparationDeg(record, 0.0F, 0.0F, width, 0.0F));
  record->FieldHeight = static_cast<float>(PixelSeparationDeg(record, 0.0F, 0.0F, 0.0F, height));
}

void PrintReportHead(const PlateSolution* record, std::int32_t fileMode) {
  if (fileMode == 0) ReportMessage("Operation mode          : unguided\n");
  if (fileMode == 1) ReportMessage("Operation mode          : guided\n");
  if (fileMode == 2) ReportMessage("Operation mode          : drifting\n");
  if (fileMode != 1) {
    ReportMessage("Reference date          : %04i/%02i/%02i\n", ReferenceDate.Year,
                  ReferenceDate.Month, ReferenceDate.Day);
    ReportMessage("Reference time          : %02i:%02i:%02i\n", ReferenceTime.Hour,
                  ReferenceTime.Minute, ReferenceTime.Second);
  }
  if (fileMode == 2) {
    ReportMessage("Drift correction        : %.3f\xF8 %.3f\xF8 %.3f\xF8\n", DriftCorrection[0],
                  DriftCorrection[1], DriftCorrection[2]);
  }
  ReportMessage("Site code               : %i\n", record->SiteCode);
  ReportMessage("Longitude               : %f \xF8\n", record->Longitude);
  ReportMessage("Latitude                : %f \xF8\n", record->Latitude);
  ReportMessage("Altitude                : %i m\n", record->Altitude);
  ReportMessage("Noise Level             : %.1f\n", NoiseLevel);
  ReportMessage("Maximum Star Diameter   : %.1f\n", MaxStarDiameter);
  ReportMessage("Minimum Star Diameter   : %.1f\n", MinStarDiameter);
  ReportMessage("Video brightness        : %i\n", VideoBrightness);
  ReportMessage("Video contrast          : %i\n", VideoContrast);
  ReportMessage("Gamma correction        : %.2f\n", GammaCorrection);
  ReportMessage("Order of plate constants: %i\n", record->OrderOfPlateConstants);
  ReportMessage("Center of plate RA      : %.4f h\n", CenterRaHours(record));
  ReportMessage("Center of plate DE      : %.4f \xF8\n", CenterDeDegrees(record));
  ReportMessage("Center of plate Alt     : %.1f \xF8\n", record->CenterAlt);
  ReportMessage("Center of plate Az      : %.1f \xF8\n", record->CenterAz);
  ReportMessage("Size of field of view   : %.1f x %.1f \xF8\n", record->FieldWidth, record->FieldHeight);
}

void ComputeFieldSizeDeg(const PlateSolution* record) {
  const auto x = static_cast<float>(ImageWidth / 2);
  const double extent = PixelSeparationDeg(record, x, 0.0F, x, static_cast<float>(ImageHeight - 1));
  // Rounds half up: 31.5 degrees gives 32, while 31.4 gives 31.
  FieldSizeDeg = static_cast<std::int32_t>(std::floor(extent + 0.5));
}

ResidualTotals ResidualStatistics(const PlateSolution* record, const float* residuals, int mode) {
  const std::int32_t n = record->NumOfRefStars;
  const double a = record->PhotometricSlope, b = record->PhotometricOffset;
  const double c = record->ColorIndexSlope, d = record->ColorIndexOffset;
  double sumResidual = 0.0, sumOc = 0.0, sumMagnitude = 0.0;
  int measured = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const RefStar& star = record->RefStars[i];
    // For short lists r is recomputed under the fit with all stars, while residuals[i] holds the
    // leave-one-out value. For longer lists both are the same residual from the full fit.
    const double r = n <= MaxLeaveOneOutStars ? StarResidualArcmin(record, star) : residuals[i];
    sumResidual += r * r;
    sumOc += static_cast<double>(residuals[i]) * residuals[i];
    // In mode 1 and above only the two astrometric sums are kept; nothing is printed and no
    // magnitude RMS is built.
    if (mode >= 1) continue;

    char magnitudeText[32] = " ---- ---";
    if (star.PixelSum != 0) {
      // The magnitude from the photometric equation minus the colour-corrected catalogue
      // magnitude. A star with PixelSum 0 keeps the dashes and is left out of the magnitude RMS.
      const double dm = (a * std::log10(static_cast<double>(star.PixelSum)) + b) -
                        (star.Magnitude + c * star.ColorIndex + d);
      std::snprintf(magnitudeText, sizeof magnitudeText, "%5.2f mag", dm);
      sumMagnitude += dm * dm;
      ++measured;
    }
    if (i < MaxLeaveOneOutStars) {
      // Blanks after the number line the colons up for one to three digits.
      const char* pad = i + 1 <= 9 ? "  " : (i + 1 <= 99 ? " " : "");
      ReportMessage("O-C RefStar%i%s          : msqe=%5.2f'  l1o=%5.2f'  %s  (B-V=%5.2f mag)\n", i + 1,
                    pad, r, residuals[i], magnitudeText, star.ColorIndex);
    }
  }
  ResidualTotals totals{std::sqrt(sumResidual / n), 0.0};
  OcRms = static_cast<float>(std::sqrt(sumOc / n));
  if (OcRms == 0.0F) OcRms = 1.0F;
  // With no measured star, magnitudeRms stays 0.
  if (measured > 0) totals.magnitudeRms = std::sqrt(sumMagnitude / measured);
  return totals;
}

void PrintReportTail(PlateSolution* record, const ResidualTotals& totals, float faintTenth) {
  // The ellipsis stands for stars past MaxLeaveOneOutStars, which ResidualStatistics does not
  // list.
  if (record->NumOfRefStars > MaxLeaveOneOutStars) ReportMessage("...\n");
  ReportMessage("Mean Squared O-C        : msqe=%5.2f'  l1o=%5.2f'  %5.2f mag\n\n", totals.allStarRms,
                OcRms, totals.magnitudeRms);
  const float a = record->PhotometricSlope, b = record->PhotometricOffset;
  // The sign is printed separately, so an offset of -0.5 appears as "- 0.500" rather than "+
  // -0.500".
  if (b >= 0.0F) {
    ReportMessage("Photometric equation    : %.3f log(pixelsum) + %.3f\n", a, b);
  } else {
    ReportMessage("Photometric equation    : %.3f log(pixelsum) - %.3f\n", a, -b);
  }
  const float c = record->ColorIndexSlope, d = record->ColorIndexOffset;
  if (d >= 0.0F) {
    ReportMessage("Color index correction  : %.3f (B-V) + %.3f\n", c, d);
  } else {
    ReportMessage("Color index correction  : %.3f (B-V) - %.3f\n", c, -d);
  }
  record->NominalLimMagnitude = NominalLimitingMagnitude(a, b, faintTenth);
  ReportMessage("Nominal lim. magnitude  : %.1f mag\n\n", record->NominalLimMagnitude);
}
