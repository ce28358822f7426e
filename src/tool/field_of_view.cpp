/*
 * Builds the field-of-view line of a plate solution. The line starts with a header of camera name,
 * station type, colour code and site. It then holds one azimuth/altitude pair for each of
 * BorderPointCount points walked around the image frame, and the finished line is printed and
 * appended to the output file.
 */
#include "tool/field_of_view.h"

#include <string>

#include "calibration/geometry/horizontal.h"
#include "calibration/plate.h"
#include "common/globals.h"
#include "tool/console/cp437.h"
#include "tool/output_line.h"

void BorderPoint(int index, int width, int height, int* x, int* y) {
  // There are ten points per edge, and each edge starts at its corner. With a 384 by 288 image,
  // index 13 gives edge 1, step 3: x = 383*3/10 = 114, y = 287. Every index from 30 on falls to
  // the top edge.
  const int edge = index / 10;
  const int step = index % 10;
  switch (edge) {
    case 0:  // left edge, downwards
      *x = 0;
      *y = (height - 1) * step / 10;
      break;
    case 1:  // bottom edge, to the right
      *x = (width - 1) * step / 10;
      *y = height - 1;
      break;
    case 2:  // right edge, upwards
      *x = width - 1;
      *y = (height - 1) * (10 - step) / 10;
      break;
    default:  // top edge, to the left
      *x = (width - 1) * (10 - step) / 10;
      *y = 0;
      break;
  }
}

void FormatLineHeader(char* text, std::size_t size, const char* cameraName, char stationType,
                      const char* colorCode, const PlateSolution* record) {
  // The station type and a literal 'f' come before the colour code, so 'f' and "ff0000" give
  // "ffff0000". The altitude is cut to a whole number.
  std::snprintf(text, size, "%s,%cf%s,%.4f,%.4f,%i", cameraName, stationType, colorCode,
                static_cast<double>(record->Latitude), static_cast<double>(record->Longitude),
                static_cast<int>(record->Altitude));
}

void FormatLinePoint(char* text, std::size_t size, const PlateSolution* record, float x, float y) {
  float ra = 0.0F;
  float de = 0.0F;
  ComputeRaDe(record, x, y, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
  float azimuth = 0.0F;
  float altitude = 0.0F;
  ComputeAltAz(ra, de, record->SiderealTime0h, record->Latitude, &azimuth, &altitude);
  std::snprintf(text, size, ",%.1f,%.1f", static_cast<double>(azimuth),
                static_cast<double>(altitude));
}

int AppendBorderLine(const PlateSolution* record, const char* header, OutputFile* output) {
  std::string line = header;
  for (int i = 0; i < BorderPointCount; ++i) {
    int x = 0;
    int y = 0;
    BorderPoint(i, ImageWidth, ImageHeight, &x, &y);
    char point[64];
    FormatLinePoint(point, sizeof point, record, static_cast<float>(x), static_cast<float>(y));
    line += point;
  }
  line += '\n';
  // The camera name in it as typed; the file gets its bytes unchanged.
  PrintMessageText("Result: %s", line.c_str());
  std::fflush(stdout);

  return AppendOutputLine(output, line);
}
