// Writing a reference star file of the stars that the frame analysis matched.
#pragma once

#include <cstdint>
#include <cstdio>

#include "calibration/calibration.h"
#include "calibration/frame_analysis/star_detection.h"
#include "common/values.h"

// Returns ObservationDate and ObservationTime with the second cut to a
// whole number: the instant to which a written file refers.
Instant CaptureInstant();

// stream: text stream open for writing; plate: site, plate centre and
// order; instant: the file's reference instant.  Writes the header lines of
// a reference star file, the list of stars running to the end of the file.
// The plate centre is written as a pixel inside the frame; an OperationMode
// other than 0, 1 or 2 is written as a drifting camera.
void WriteRefStarHeader(std::FILE* stream, const PlateSolution* plate, const Instant* instant);

// stream: the file's text stream; instant: its reference instant; list:
// projected stars; stars: detections; pairStar, pairDetection: pairs
// matched pairs (detections marked, X negated); runningNumber: in/out, the
// number of the last entry written.  Appends one entry per pair: catalogue
// magnitude, colour index and position (RA taken back to the reference
// instant unless the camera is guided, within [0, 24)), the detection's
// pixel sum and centroid.  A pair whose magnitude, colour index,
// declination or pixel sum the reader would reject is not written.
void WriteRefStarEntries(std::FILE* stream, const Instant* instant, const RefStar* list,
                         const DetectedStar* stars, const int* pairStar, const int* pairDetection, int pairs,
                         int* runningNumber);
