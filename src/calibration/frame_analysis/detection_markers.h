// Markers of the frame analysis in the star pixel image, and the hit map of
// unmatched detections.
#pragma once

#include <cstdint>

#include "calibration/calibration.h"
#include "calibration/frame_analysis/star_detection.h"

// plate: MaxRefStarMagnitude for the marker sizes; star, detection: a
// matched pair, both still unmarked (X > 0); starPixels: byte image.  Draws
// the star's outline diamond and the detection's cross (half-size at least
// 1) in 255.
void DrawMatchedPair(const PlateSolution* plate, const RefStar& star, const DetectedStar& detection,
                     std::uint8_t* starPixels);

// plate: MaxRefStarMagnitude; list, count: projected stars; stars,
// detected: the detection table; callCounter: calls of the frame analysis
// so far, this one included; hitCounts: ImageWidth x ImageHeight counters,
// each saturating at 65535; hitImage: out, byte image; starPixels: byte
// image.  Draws the unmatched stars and detections in 64, counts each
// unmatched detection at its pixel and leaves out (undrawn) those whose
// counter exceeds the threshold T = callCounter / 4 (3..255); writes the
// counters scaled by 255 / T, at most 255, into hitImage.  Returns the
// number of detections left out.
int MarkUnmatched(const PlateSolution* plate, const RefStar* list, int count,
                  const DetectedStar* stars, int detected, int callCounter,
                  std::uint16_t* hitCounts, std::uint8_t* hitImage, std::uint8_t* starPixels);
