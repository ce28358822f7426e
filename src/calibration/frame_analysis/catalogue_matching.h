// Pairing of projected catalogue stars with the stars detected in a frame.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"
#include "calibration/frame_analysis/star_detection.h"

// list: projected stars, count entries; frameNumber: the current frame;
// rowFrameNumbers: ImageHeight entries, the frame in which each row was
// taken.  Moves each star's Ra (hours) to the moment its row was taken:
// 0.04 s per frame unless PalMode is 0 (then 1/30 s), cut to four decimals,
// reduced by 24 when it reaches 24 (not wrapped below 0).
void ShiftProjectedStars(RefStar* list, int count, int frameNumber, const int* rowFrameNumbers);

// list: projected stars, count entries; nearest: work, count floats, out:
// each star's squared distance to its nearest neighbour (999999 alone);
// order: work, count ints.
// Returns the squared match radius r^2, square pixels, at least 2: r is the
// smaller of the crowding distance (just below the distance within which one
// in twenty projected stars has a neighbour) and five times OcRms at the
// frame's vertical scale (ImageHeight / FieldSizeDeg).
float MatchRadiusSquared(const RefStar* list, int count, float* nearest, int* order);

// Sums over the near pairs (squared distance below 10 r^2), before the
// division that makes them the mean outputs of the frame analysis.
struct NearPairSums {
  double Dx, Dy;            // detection minus projected star, pixels
  double DRa, DDe;          // detection minus catalogue, arc minutes (RA not scaled by cos Dec)
  double Distance;          // without the offsets, pixels
  double OffsetDistance;    // with the offsets, pixels
  int Count;                // near pairs
};

// plate: for ComputeRaDe of the near detections and the marker sizes;
// list, count: projected stars, brightest first; stars, detected: the
// detection table; r2: squared match radius; offsetX, offsetY: pixels
// added to the projected positions, or with LocalScaleMode 2 offsetRa,
// offsetDe (arc minutes) through each star's DxDRa .. DyDDe; pairStar,
// pairDetection: out, indices of the matched pairs; starPixels: cleared and
// given the markers of the pairs; sums: out.  Each projected star in order
// takes the nearest unmarked detection; a pair nearer than r is matched and
// both are marked by negating X.  Returns the matched count.
int MatchStars(const PlateSolution* plate, RefStar* list, int count, DetectedStar* stars,
               int detected, float r2, float offsetX, float offsetY, float offsetRa,
               float offsetDe, int* pairStar, int* pairDetection, std::uint8_t* starPixels,
               NearPairSums* sums);
