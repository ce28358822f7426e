/*
 * Analyses one frame. Stars are detected, the catalogue is projected and shifted to each row's
 * time, and projected stars are matched to detections within a radius set by crowding and
 * calibration accuracy. Unmatched stars and detections are then marked and counted on the hit map,
 * and matched pairs go to the reference star file, whose header is written only on the first call.
 * One module state carries the work arrays, the reference instant, the counters and the projection
 * limit from call to call.
 */
#include "calibration/frame_analysis/frame_analysis.h"

#include <algorithm>
#include <cstdlib>

#include "calibration/charts/star_catalog.h"
#include "calibration/frame_analysis/catalogue_matching.h"
#include "calibration/frame_analysis/detection_markers.h"
#include "calibration/frame_analysis/refstar_writer.h"
#include "calibration/frame_analysis/star_detection.h"
#include "common/globals.h"
#include "tool/console/messages.h"

namespace {

// Near pairs that make a frame well populated for the mean outputs.
constexpr int kWellPopulated = 25;
// Calls after which the persistent count is reported.
constexpr int kPersistentReportCalls = 60;

// Module state, created by the first call and kept for the program's life.
struct FrameAnalysisState {
  bool firstCall = true;
  RefStar* projected = nullptr;         // MaxProjectedStars entries
  DetectedStar* detections = nullptr;   // DetectionTableSize entries
  int* stackX = nullptr;                // fill stack, then the pairs' star indices
  int* stackY = nullptr;                // fill stack, then the pairs' detection indices
  float* nearest = nullptr;             // MaxProjectedStars squared distances
  int* order = nullptr;                 // MaxProjectedStars indices sorted by x
  Instant instant{};                    // the written file's reference instant
  float projectionLimit = 0.0F;         // catalogue limit of the next projection, magnitudes
  // Incremented before MarkUnmatched, so the first frame passes 1; it sets the hit threshold and
  // gates the persistent report.
  int callCounter = 0;
  // Carries the RefStar numbering across frames so that entry names do not repeat.
  int runningStarNumber = 0;
  // Counts frames with more than kWellPopulated near pairs; only ResetFrameAnalysis clears it.
  int wellPopulatedCalls = 0;
};
FrameAnalysisState state;

// calloc zeroes every array; if any allocation fails, a message is reported and EndProgram(-1) is
// called.
void AllocateWorkArrays() {
  state.projected = static_cast<RefStar*>(std::calloc(MaxProjectedStars, sizeof(RefStar)));
  state.detections = static_cast<DetectedStar*>(std::calloc(DetectionTableSize, sizeof(DetectedStar)));
  state.stackX = static_cast<int*>(std::calloc(FillStackSize, sizeof(int)));
  state.stackY = static_cast<int*>(std::calloc(FillStackSize, sizeof(int)));
  state.nearest = static_cast<float*>(std::calloc(MaxProjectedStars, sizeof(float)));
  state.order = static_cast<int*>(std::calloc(MaxProjectedStars, sizeof(int)));
  if (state.projected == nullptr || state.detections == nullptr || state.stackX == nullptr ||
      state.stackY == nullptr || state.nearest == nullptr || state.order == nullptr) {
    ReportMessage("\nERROR: Could not allocate memory in ComputeLM.\n");
    EndProgram(-1);
  }
}

}  // namespace

void ComputeLM(const PlateSolution* plate, int frameNumber, const int* rowFrameNumbers,
               std::uint8_t* starPixels, std::uint16_t* hitCounts, std::uint8_t* hitImage,
               int* persistentCount, const std::uint8_t* mask, float* faintestProjected,
               int* projectedCount, int* detectedCount, int* matchedCount,
               float* limitingMagnitude, std::FILE* refStarFile, float offsetX, float offsetY,
               float offsetRa, float offsetDe, float* meanDx, float* meanDy, float* meanDRa,
               float* meanDDe, float* meanDistance, float* meanOffsetDistance) {
  if (state.firstCall) {
    AllocateWorkArrays();
    state.instant = CaptureInstant();
    state.callCounter = 0;
    state.runningStarNumber = 0;
    WriteRefStarHeader(refStarFile, plate, &state.instant);
    // Example: MaxRefStarMagnitude 6.0 and nominal 7.0 give min(6.5, 8.0) = 6.5 for the first
    // projection; later frames use NextProjectionLimit.
    state.projectionLimit =
        std::min(plate->MaxRefStarMagnitude + 0.5F, plate->NominalLimMagnitude + 1.0F);
    state.firstCall = false;
  }
  *meanDx = *meanDy = *meanDRa = *meanDDe = *meanDistance = *meanOffsetDistance = 0.0F;

  // DetectStars uses stackX and stackY as its fill stack; they are reused below as the pair index
  // arrays, so detection must finish first.
  int detected = DetectStars(plate, starPixels, state.detections, state.stackX, state.stackY);

  // A projection that fails (no catalogue) leaves the count alone; it must
  // not leave last frame's list, already shifted and marked, in use.
  *projectedCount = 0;
  ProjectRefStars(plate, -1.0F, -1.0F, -1.0F, -1.0F, 0.0F, nullptr, mask, state.projectionLimit,
                  projectedCount, state.projected);
  const int count = *projectedCount;
  *faintestProjected = count > 0 ? state.projected[count - 1].Magnitude : 0.0F;

  ShiftProjectedStars(state.projected, count, frameNumber, rowFrameNumbers);
  const float r2 = MatchRadiusSquared(state.projected, count, state.nearest, state.order);
  NearPairSums sums{};
  int* pairStar = state.stackX;
  int* pairDetection = state.stackY;
  // MatchStars marks matched stars and detections by negating X. MarkUnmatched,
  // FrameLimitingMagnitude and the writer rely on that marking, so they must run after it.
  const int matched = MatchStars(plate, state.projected, count, state.detections, detected, r2,
                                 offsetX, offsetY, offsetRa, offsetDe, pairStar, pairDetection,
                                 starPixels, &sums);

  ++state.callCounter;
  const int persistent = MarkUnmatched(plate, state.projected, count, state.detections, detected,
                                       state.callCounter, hitCounts, hitImage, starPixels);
  detected -= persistent;
  *persistentCount = state.callCounter < kPersistentReportCalls ? 0 : persistent;
  *detectedCount = detected;
  *matchedCount = matched;

  const float frameLimit = FrameLimitingMagnitude(state.projected, count, matched);
  *limitingMagnitude = frameLimit;
  // Example: three pairs with an undetermined limit of 0 write no entries.
  if (matched > 4 || frameLimit > 1.0F) {
    WriteRefStarEntries(refStarFile, &state.instant, state.projected, state.detections, pairStar,
                        pairDetection, matched, &state.runningStarNumber);
  }

  // The offsets are reported once enough frames had enough near pairs.
  if (sums.Count > kWellPopulated) ++state.wellPopulatedCalls;
  // The counter is raised on the line above, so the means appear from the fourth well-populated
  // frame on, and only on such frames.
  if (sums.Count > kWellPopulated && state.wellPopulatedCalls > 3) {
    const double n = sums.Count;
    *meanDx = static_cast<float>(sums.Dx / n);
    *meanDy = static_cast<float>(sums.Dy / n);
    *meanDRa = static_cast<float>(sums.DRa / n);
    *meanDDe = static_cast<float>(sums.DDe / n);
    *meanDistance = static_cast<float>(sums.Distance / n);
    *meanOffsetDistance = static_cast<float>(sums.OffsetDistance / n);
  }

  state.projectionLimit =
      NextProjectionLimit(frameLimit, plate->NominalLimMagnitude, state.projected, count);
  AdaptNoiseLevel(detected - matched);
}

float FrameLimitingMagnitude(const RefStar* list, int count, int matched) {
  const int m = std::min(matched, count);
  // Returns at the first marked entry among the brightest M. Example: M = 3 with entry 1 marked
  // gives entry 2's magnitude. With M = 0 the loop does not run and the result is 0.
  for (int i = 0; i < m; ++i) {
    if (list[i].X <= 0.0F) return std::max(list[m - 1].Magnitude, 0.0F);
  }
  return 0.0F;
}

float NextProjectionLimit(float limitingMagnitude, float nominal, const RefStar* list, int count) {
  // Example: a frame limit of 5.0, nominal 6.0 and a tenth star of 6.4 give 6.0, still 6.0 under
  // the nominal + 2 cap, then raised to 6.4, which is above the floor of 4.0.
  float limit = limitingMagnitude + 1.0F;
  limit = std::min(limit, nominal + 2.0F);
  // With fewer than ten projected stars every star in the field was
  // projected: there is no tenth to reach.
  if (count >= 10) limit = std::max(limit, list[9].Magnitude);
  return std::max(limit, nominal - 2.0F);
}

void AdaptNoiseLevel(int unmatched) {
  if (NoiseReferenceCount <= 0) return;
  // A ratio of 1 means the expected number of unmatched detections. For NoiseReferenceCount 100000
  // that is 40, and 60 unmatched gives a ratio of 1.5, raising a level of 10 by 10 × 0.2 × 0.5 =
  // 1.0.
  const double ratio = unmatched / (NoiseReferenceCount * 0.0004);
  double level = NoiseLevel;
  if (ratio > 1.0) {
    level += std::min(level * 0.2 * (ratio - 1.0), 3.0);
  } else {
    // At or below a ratio of 1 the drop grows with the square of the shortfall: 20 unmatched
    // (ratio 0.5) lowers 10 by 0.25, and a ratio of exactly 1 leaves it unchanged.
    level -= std::min(level * 0.1 * (ratio - 1.0) * (ratio - 1.0), 3.0);
  }
  NoiseLevel = static_cast<float>(std::clamp(level, 5.0, 40.0));
}

void ResetFrameAnalysis() {
  std::free(state.projected);
  std::free(state.detections);
  std::free(state.stackX);
  std::free(state.stackY);
  std::free(state.nearest);
  std::free(state.order);
  // Clears every field, firstCall included, so the next ComputeLM call allocates again and writes
  // a new header.
  state = FrameAnalysisState{};
}
