#include "calibration/frame_analysis/detection_markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calibration/drawing.h"
#include "common/globals.h"

namespace {

// Marker values: matched pairs in full white, unmatched ones in grey.
constexpr int kMatchedValue = 255;
constexpr int kUnmatchedValue = 64;

// Markers are centred in the frame, so none reaches beyond the frame's width
// plus height from its centre; larger sizes draw as that one, the same
// pixels, without a loop over a million pixels off the frame.
int WithinFrameReach(int size) {
  const int reach = ImageWidth + ImageHeight;
  return std::clamp(size, -reach, reach);
}

// Rings of a star's diamond: one more for each magnitude brighter than the
// faintest measured reference star.
int DiamondRadius(const PlateSolution* plate, float magnitude) {
  return WithinFrameReach(FloorPixel(static_cast<double>(plate->MaxRefStarMagnitude) - magnitude) + 2);
}

// Half-size of a detection's cross; below 0 for a faint one, whose lines run
// the other way.
int CrossHalfSize(const PlateSolution* plate, float magnitude) {
  return WithinFrameReach(
      FloorPixel((static_cast<double>(plate->MaxRefStarMagnitude) - magnitude + 2.0) * 0.5));
}

// Two diagonal lines through a centre, without arrow, in set mode.
void DrawCross(std::uint8_t* image, int left, int top, int right, int bottom, int value) {
  DrawLineArrow(image, left, top, right, bottom, value, 0, 0);
  DrawLineArrow(image, right, top, left, bottom, value, 0, 0);
}

}  // namespace

void DrawMatchedPair(const PlateSolution* plate, const RefStar& star, const DetectedStar& detection,
                     std::uint8_t* starPixels) {
  DrawDiamond(starPixels, NearestPixel(star.X), NearestPixel(star.Y), DiamondRadius(plate, star.Magnitude),
              kMatchedValue, 0);
  const int s = std::max(1, CrossHalfSize(plate, detection.Magnitude));
  const double x = detection.X;
  const double y = detection.Y;
  DrawCross(starPixels, FloorPixel(x - s), FloorPixel(y - s), FloorPixel(x + s), FloorPixel(y + s),
            kMatchedValue);
}

int MarkUnmatched(const PlateSolution* plate, const RefStar* list, int count,
                  const DetectedStar* stars, int detected, int callCounter,
                  std::uint16_t* hitCounts, std::uint8_t* hitImage, std::uint8_t* starPixels) {
  // Hits a pixel may collect before a detection there counts as persistent.
  const int threshold = std::clamp(callCounter / 4, 3, 255);

  for (int i = 0; i < count; ++i) {
    const RefStar& star = list[i];
    if (star.X <= 0.0F) continue;
    DrawDiamond(starPixels, FloorPixel(star.X), FloorPixel(star.Y), DiamondRadius(plate, star.Magnitude),
                kUnmatchedValue, 0);
  }

  int persistent = 0;
  for (int j = 0; j < detected; ++j) {
    const DetectedStar& detection = stars[j];
    if (detection.X <= 0.0F) continue;
    const int px = FloorPixel(detection.X);
    const int py = FloorPixel(detection.Y);
    // Detections lie strictly inside the frame's one-pixel border.
    std::uint16_t& hits = hitCounts[static_cast<long>(py) * ImageWidth + px];
    if (hits < UINT16_MAX) ++hits;
    if (hits > threshold) {
      ++persistent;
      continue;
    }
    const int s = CrossHalfSize(plate, detection.Magnitude);
    DrawCross(starPixels, px - s, py - s, px + s, py + s, kUnmatchedValue);
  }

  // Counter c shows as trunc(c 255 / T); from T on it is full white.
  std::uint8_t scaled[256];
  for (int c = 0; c < threshold; ++c) {
    scaled[c] = static_cast<std::uint8_t>(c * 255.0 / threshold);
  }
  auto shown = [&scaled, threshold](int c) {
    return c >= threshold ? std::uint8_t{255} : scaled[c];
  };
  // Most counters stay 0: runs of four zero counters are written at once.
  const long pixels = static_cast<long>(ImageWidth) * ImageHeight;
  long p = 0;
  for (; p + 4 <= pixels; p += 4) {
    std::uint64_t four;
    std::memcpy(&four, hitCounts + p, sizeof four);
    if (four == 0) {
      std::memset(hitImage + p, 0, 4);
      continue;
    }
    for (long q = p; q < p + 4; ++q) hitImage[q] = shown(hitCounts[q]);
  }
  for (; p < pixels; ++p) hitImage[p] = shown(hitCounts[p]);
  return persistent;
}
