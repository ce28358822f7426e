#include "calibration/frame_analysis/refstar_writer.h"

#include <cmath>
#include <cstdlib>

#include "calibration/geometry/sphere.h"
#include "common/globals.h"

namespace {

// Words of the operation modes 0, 1, 2.
constexpr const char* kModeWords[3] = {"unguided", "guided", "drifting"};

// A pixel coordinate to be printed with `decimals` decimals that the reader
// accepts after rounding: at least 0 and, once rounded, below `size`.
double InsideFrameAfterRounding(double value, int size, int decimals) {
  const double unit = std::pow(10.0, -decimals);
  if (!(value >= 0.0)) return 0.0;
  if (value >= size - unit / 2.0) return size - unit;
  return value;
}

// Whether `value` printed with `decimals` decimals reads back (in the
// reader's single precision) within [lo, hi].  Only a value within a unit
// of the last decimal of a bound is printed to find out.
bool ReadsBackWithin(double value, int decimals, float lo, float hi) {
  const double unit = std::pow(10.0, -decimals);
  if (value >= lo + unit && value <= hi - unit) return true;
  if (!(value > lo - unit && value < hi + unit)) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  const float read = std::strtof(text, nullptr);
  return read >= lo && read <= hi;
}

}  // namespace

Instant CaptureInstant() {
  Instant instant = ObservationInstant();
  instant.Second = std::floor(instant.Second);
  return instant;
}

void WriteRefStarHeader(std::FILE* stream, const PlateSolution* plate, const Instant* instant) {
  // Any mode but unguided and guided converts as a drifting camera, and is
  // written as one.
  const int mode = (OperationMode == 0 || OperationMode == 1) ? OperationMode : 2;
  std::fprintf(stream, "SiteCode %i\n", plate->SiteCode);
  std::fprintf(stream, "Longitude %f\n", static_cast<double>(plate->Longitude));
  std::fprintf(stream, "Latitude %f\n", static_cast<double>(plate->Latitude));
  std::fprintf(stream, "Altitude %i\n", plate->Altitude);
  std::fprintf(stream, "OperationMode %s\n", kModeWords[mode]);
  if (mode != 1) {
    std::fprintf(stream, "ReferenceDate %i %i %i\n", instant->Year, instant->Month, instant->Day);
    std::fprintf(stream, "ReferenceTime %i %i %i\n", instant->Hour, instant->Minute,
                 static_cast<int>(instant->Second));
  }
  if (mode == 2) {
    std::fprintf(stream, "DriftCorrection %.3f %.3f %.3f\n", static_cast<double>(DriftCorrection[0]),
                 static_cast<double>(DriftCorrection[1]), static_cast<double>(DriftCorrection[2]));
  }
  std::fprintf(stream, "NoiseLevel %.1f\n", static_cast<double>(NoiseLevel));
  std::fprintf(stream, "MaxStarDiameter %.1f\n", static_cast<double>(MaxStarDiameter));
  std::fprintf(stream, "MinStarDiameter %.1f\n", static_cast<double>(MinStarDiameter));
  std::fprintf(stream, "VideoBrightness %i\n", VideoBrightness);
  std::fprintf(stream, "VideoContrast %i\n", VideoContrast);
  std::fprintf(stream, "GammaCorrection %.2f\n", static_cast<double>(GammaCorrection));
  std::fprintf(stream, "CenterOfPlate %4.0f %4.0f\n",
               InsideFrameAfterRounding(plate->CenterOfPlateX, ImageWidth, 0),
               InsideFrameAfterRounding(plate->CenterOfPlateY, ImageHeight, 0));
  std::fprintf(stream, "OrderOfPlateConstants %i\n", plate->OrderOfPlateConstants);
  std::fprintf(stream, "NumOfRefStars -1\n");
}

void WriteRefStarEntries(std::FILE* stream, const Instant* instant, const RefStar* list,
                         const DetectedStar* stars, const int* pairStar, const int* pairDetection, int pairs,
                         int* runningNumber) {
  // A guided camera follows the sky: its file has no reference instant and
  // its positions need no transfer.
  const double shift = OperationMode == 1 ? 0.0 : SiderealHoursBetween(*instant, ObservationInstant());
  for (int m = 0; m < pairs; ++m) {
    const RefStar& star = list[pairStar[m]];
    const DetectedStar& detection = stars[pairDetection[m]];
    if (!ReadsBackWithin(star.Magnitude, 1, -5.0F, 12.0F) ||
        !ReadsBackWithin(star.ColorIndex, 1, -2.0F, 5.0F) ||
        !ReadsBackWithin(star.De, 4, -90.0F, 90.0F) || detection.PixelSum < 0) {
      continue;
    }

    // Into [0, 24); what would print as 24.0000 is 0.
    double ra = std::fmod(star.Ra - shift, 24.0);
    if (ra < 0.0) ra += 24.0;
    if (ra >= 24.0) ra -= 24.0;
    if (ra > 23.9999) ra = 0.0;

    ++*runningNumber;
    std::fprintf(stream, "RefStar%i %4.1f %4.1f %9i %8.4f %8.4f %6.2f %6.2f\n", *runningNumber,
                 static_cast<double>(star.Magnitude), static_cast<double>(star.ColorIndex),
                 detection.PixelSum, ra, static_cast<double>(star.De),
                 InsideFrameAfterRounding(-detection.X, ImageWidth, 2),
                 InsideFrameAfterRounding(detection.Y, ImageHeight, 2));
  }
}
