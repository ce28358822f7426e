#include "calibration/frame_analysis/star_brightness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/globals.h"
#include "tool/console/messages.h"

namespace {

// Side of the window that the fill works in, and its half.
constexpr int kWindow = 51;
constexpr int kHalf = 25;
// Room on the fill stacks: more than the 2601 pixels of the window.
constexpr int kStackSize = 3000;

// Module state: the fill stacks, allocated on the first call.
struct StarBrightnessState {
  int* stackX = nullptr;
  int* stackY = nullptr;
};
StarBrightnessState state;

// GammaTable entry of a pixel's excess over the background, the index kept
// inside the table.
int GammaOfExcess(int excess) { return GammaTable[std::clamp(excess, 0, 255)]; }

}  // namespace

float ComputeBrightness(const PlateSolution* plate, const std::uint8_t* image, int bg, int x, int y) {
  if (state.stackX == nullptr) {
    state.stackX = static_cast<int*>(std::malloc(kStackSize * sizeof(int)));
    state.stackY = static_cast<int*>(std::malloc(kStackSize * sizeof(int)));
    if (state.stackX == nullptr || state.stackY == nullptr) {
      ReportMessage("\nERROR: Could not allocate memory in ComputeBrightness.\n");
      EndProgram(-1);
    }
  }
  // A level outside 0..255 would let the threshold fall to a visited pixel
  // (0) and refill it without end.
  bg = std::clamp(bg, 0, 255);
  x = std::clamp(x, 0, ImageWidth - 1);
  y = std::clamp(y, 0, ImageHeight - 1);

  // Local copy of the window, so that visited pixels can be set to 0
  // without touching the frame.  Window pixels outside a frame narrower or
  // lower than the window stay 0.
  const int cx = std::clamp(x, kHalf, std::max(kHalf, ImageWidth - 1 - kHalf));
  const int cy = std::clamp(y, kHalf, std::max(kHalf, ImageHeight - 1 - kHalf));
  std::uint8_t window[kWindow][kWindow] = {};
  const int left = cx - kHalf;
  const int top = cy - kHalf;
  for (int row = 0; row < kWindow; ++row) {
    const int fy = top + row;
    if (fy >= ImageHeight) break;
    const int columns = std::min(kWindow, ImageWidth - left);
    const std::uint8_t* source = image + static_cast<long>(fy) * ImageWidth + left;
    std::copy(source, source + columns, window[row]);
  }

  // Four-connected fill from the star pixel, last in first out.  The star
  // pixel itself is taken without the threshold test.
  const int threshold = bg + 3;
  int wx = x - left;
  int wy = y - top;
  // 64 bits: a window of saturated pixels at gamma 0.4 sums to more than 2^31.
  std::int64_t sum = GammaOfExcess(window[wy][wx] - bg);
  window[wy][wx] = 0;
  int* stackX = state.stackX;
  int* stackY = state.stackY;
  int depth = 0;
  stackX[depth] = wx;
  stackY[depth] = wy;
  ++depth;
  auto visit = [&](int nx, int ny) {
    const int value = window[ny][nx];
    if (value < threshold) return;
    sum += GammaOfExcess(value - bg);
    window[ny][nx] = 0;
    stackX[depth] = nx;
    stackY[depth] = ny;
    ++depth;
  };
  while (depth > 0) {
    --depth;
    wx = stackX[depth];
    wy = stackY[depth];
    if (wx > 0) visit(wx - 1, wy);
    if (wx < kWindow - 1) visit(wx + 1, wy);
    if (wy > 0) visit(wx, wy - 1);
    if (wy < kWindow - 1) visit(wx, wy + 1);
  }

  // A star that stands out by little is measured as the faintest measurable.
  if (sum < GammaTable[15]) sum = GammaTable[15];
  return static_cast<float>(plate->PhotometricSlope * std::log10(static_cast<double>(sum)) +
                            plate->PhotometricOffset);
}

void ResetStarBrightness() {
  std::free(state.stackX);
  std::free(state.stackY);
  state = StarBrightnessState{};
}
