// The field of view marked by the operator on the reference image.
#pragma once

#include <cstdio>

#include "calibration/calibration.h"

// record: calibrated, with SiderealTime0h for the observation date;
// imageFileName: the reference image (8-bit one-band BMP of the frame size);
// outputFile: open for appending, unbuffered; header: the header of the
// field-of-view line (FormatLineHeader).  Writes the header, one point per
// marker and the line end to outputFile.  The caller keeps the record and
// closes outputFile afterwards.  Returns 0, or -1 on an error, with nothing
// written to outputFile.  On success the log files are closed again, and
// with them standard output and standard error: the caller prints nothing
// more.
int MarkFieldOfView(PlateSolution* record, const char* imageFileName, std::FILE* outputFile,
                    const char* header);
