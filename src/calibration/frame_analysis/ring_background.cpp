#include "calibration/frame_analysis/ring_background.h"

#include <cmath>

#include "calibration/drawing.h"
#include "common/globals.h"
#include "common/units.h"

namespace {

// At most one offset per direction, 10 degrees apart.
constexpr int kRingDirections = 36;

// Module state: the ring's offsets, built on the first call.
struct RingBackgroundState {
  bool built = false;
  int count = 0;  // N, the ring size
  int dx[kRingDirections] = {};
  int dy[kRingDirections] = {};
};
RingBackgroundState ring;

// Offsets of the ring of radius MaxStarDiameter / 2 + 2 pixels, each
// direction rounded to the nearest pixel (halves upwards); a direction that
// repeats the offset of the one before it adds nothing, and the last offset
// is dropped when it closes the ring onto the first.
void BuildRing() {
  const float radius = MaxStarDiameter * 0.5F + 2.0F;
  int count = 0;
  for (int i = 0; i < kRingDirections; ++i) {
    const double a = i * 2.0 * Pi / kRingDirections;
    const int dx = NearestPixel(radius * std::cos(a));
    const int dy = NearestPixel(radius * std::sin(a));
    if (count > 0 && ring.dx[count - 1] == dx && ring.dy[count - 1] == dy) continue;
    ring.dx[count] = dx;
    ring.dy[count] = dy;
    ++count;
  }
  if (count > 1 && ring.dx[count - 1] == ring.dx[0] && ring.dy[count - 1] == ring.dy[0]) --count;
  ring.count = count;
  ring.built = true;
}

}  // namespace

void RingBackground(const std::uint8_t* image, const std::uint8_t* mask, int x, int y,
                    int compensate, std::uint8_t* background, std::uint8_t* hundredths) {
  if (!ring.built) BuildRing();

  // The usable samples in ascending order (insertion sort; equal values
  // keep their order of arrival).
  int samples[kRingDirections];
  int n = 0;
  for (int k = 0; k < ring.count; ++k) {
    const int px = x + ring.dx[k];
    const int py = y + ring.dy[k];
    if (px < 0 || px >= ImageWidth || py < 0 || py >= ImageHeight) continue;
    const long index = static_cast<long>(py) * ImageWidth + px;
    if (mask[index] == 0) continue;
    const int value = image[index];
    int i = n;
    while (i > 0 && samples[i - 1] > value) {
      samples[i] = samples[i - 1];
      --i;
    }
    samples[i] = value;
    ++n;
  }

  if (n == 0) {
    // Nothing to measure: no level can be derived from an empty ring.
    *background = 0;
    if (hundredths != nullptr) *hundredths = 0;
    return;
  }

  // Mean of the middle half: sorted positions n/4 .. 3n/4, both included.
  const int q1 = n / 4;
  const int q3 = 3 * n / 4;
  int sum = 0;
  for (int i = q1; i <= q3; ++i) sum += samples[i];
  const int c = q3 - q1 + 1;
  const int mean = sum / c;
  if (hundredths != nullptr) {
    *hundredths = static_cast<std::uint8_t>((sum % c) * 100.0 / c);
  }

  int level = mean;
  if (compensate != 0 && n < ring.count) {
    // Raised in proportion to the unusable part of the ring.
    const double raised = mean + static_cast<double>(mean) * (ring.count - n) / ring.count;
    level = raised > 255.0 ? 255 : static_cast<int>(raised);
  }
  *background = static_cast<std::uint8_t>(level);
}

void ResetRingBackground() { ring = RingBackgroundState{}; }
