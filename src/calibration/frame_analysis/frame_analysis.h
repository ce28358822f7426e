// The frame analysis: the stars found in a frame are matched with the
// projected star catalogue, marked, counted on a hit map and written to a
// reference star file, and the frame's limiting magnitude is derived.
#pragma once

#include <cstdint>
#include <cstdio>

#include "calibration/calibration.h"
#include "calibration/frame_analysis/star_detection.h"

// Analyses one frame of a running camera.  Arguments:
// plate: calibrated PlateSolution, read only;
// frameNumber: number of the current frame;
// rowFrameNumbers: ImageHeight entries, the frame in which each image row was taken;
// starPixels: byte image; in: 0 no star, v > 0 a star pixel of weight GammaTable[v]; out: markers;
// hitCounts: ImageWidth x ImageHeight counters kept by the caller, zero at the start;
// hitImage: out, byte image, the hit counts scaled to 0..255;
// persistentCount: out, unmatched detections on frequently hit pixels (0 before call 60);
// mask: byte image or null; only projected stars on a non-zero mask pixel are used;
// faintestProjected: out, magnitude of the last projected star (0 when none was projected);
// projectedCount: in/out, entries of the projected star list; 0 before the first call;
// detectedCount: out, detected stars less the persistent ones;
// matchedCount: out, matched pairs;
// limitingMagnitude: out, magnitudes, 0 when undetermined;
// refStarFile: text stream open for writing, receives the reference star file;
// offsetX, offsetY: pixels added to the projected positions (LocalScaleMode not 2);
// offsetRa, offsetDe: arc minutes, turned into pixels per star (LocalScaleMode 2);
// meanDx, meanDy: out, pixels, detection minus projected star over the near pairs;
// meanDRa, meanDDe: out, arc minutes, detection minus catalogue (RA not scaled by cos Dec);
// meanDistance: out, pixels, mean distance of the near pairs without the offsets;
// meanOffsetDistance: out, pixels, mean distance of the near pairs with the offsets.
// Adapts NoiseLevel within 5..40 unless NoiseReferenceCount is not positive.
void ComputeLM(const PlateSolution* plate, int frameNumber, const int* rowFrameNumbers,
               std::uint8_t* starPixels, std::uint16_t* hitCounts, std::uint8_t* hitImage,
               int* persistentCount, const std::uint8_t* mask, float* faintestProjected,
               int* projectedCount, int* detectedCount, int* matchedCount,
               float* limitingMagnitude, std::FILE* refStarFile, float offsetX, float offsetY,
               float offsetRa, float offsetDe, float* meanDx, float* meanDy, float* meanDRa,
               float* meanDDe, float* meanDistance, float* meanOffsetDistance);

// Puts the frame analysis back to its program-start state (for tests: the
// next ComputeLM call is a first call again).
void ResetFrameAnalysis();

// list: projected stars in ascending magnitude, count entries; matched: the
// matched count M.  Returns the magnitude of entry M - 1 (not below 0) when
// one of entries 0..M-1 is marked as matched (X <= 0), else 0.
float FrameLimitingMagnitude(const RefStar* list, int count, int matched);

// limitingMagnitude: this frame's, magnitudes; nominal: NominalLimMagnitude;
// list, count: the projected star list.  Returns the catalogue limit of the
// next projection: one magnitude below the frame's limit, at most nominal + 2,
// at least the tenth projected star's magnitude (when ten were projected) and
// at least nominal - 2.
float NextProjectionLimit(float limitingMagnitude, float nominal, const RefStar* list, int count);

// unmatched: detected count less matched count of the frame.  Moves
// NoiseLevel towards 0.0004 NoiseReferenceCount unmatched detections per
// frame (by at most 3.0) and keeps it within 5..40; does nothing while
// NoiseReferenceCount is not positive.
void AdaptNoiseLevel(int unmatched);
