// The field-of-view line: one text line per run, appended to the output
// file, that names the camera and outlines its field of view by azimuth and
// altitude points:
//   camera,SScccccc,latitude,longitude,altitude,az,alt,az,alt,...
// SS is "ff" for a permanent and "7f" for a temporary station, cccccc the
// colour code; latitude and longitude in degrees with four decimals,
// altitude in whole metres; each point's azimuth (degrees from north through
// east, [0, 360)) and altitude (degrees) with one decimal.
#pragma once

#include <cstddef>
#include <cstdio>

#include "calibration/calibration.h"
#include "tool/output_line.h"

// Points of the frame-border polygon.
inline constexpr int BorderPointCount = 40;

// index: 0 to BorderPointCount - 1; width, height: frame size, pixels;
// x, y: out, the pixel of that border point.  The polygon starts at the
// top-left corner and runs down the left edge, right along the bottom,
// up the right edge and left along the top, ten points per edge at the
// tenths (integer division) of width - 1 and height - 1; it is not closed.
void BorderPoint(int index, int width, int height, int* x, int* y);

// Formats the header of the line (no line end) into `text` of `size` bytes:
// camera name, "<station>f<colour code>", the record's Latitude, Longitude
// and Altitude.  The text is cut to `size`.
void FormatLineHeader(char* text, std::size_t size, const char* cameraName, char stationType,
                      const char* colorCode, const PlateSolution* record);

// record: calibrated, with SiderealTime0h for the observation date; x, y:
// pixel; text: out, ",az,alt" of that pixel (see above), of `size` bytes.
void FormatLinePoint(char* text, std::size_t size, const PlateSolution* record, float x, float y);

// Shows "Result: " and the whole line of the frame border on standard
// output and appends it to `output` with AppendOutputLine (whole or not at
// all).  Returns 1, 0 when the line could not be written, or OutputRefused
// when the file that the name leads to is an input (AppendOutputLine).
int AppendBorderLine(const PlateSolution* record, const char* header, OutputFile* output);
