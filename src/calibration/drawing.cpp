/*
 * Plots pixels, diamonds and lines with arrow marks into a byte image. SetPixel is the single
 * writer and drops positions off the frame, while FloorPixel and NearestPixel clamp computed
 * positions so that far-off strokes cannot overflow an int.
 */
#include "calibration/drawing.h"

#include <cmath>
#include <initializer_list>

#include "common/globals.h"
#include "common/units.h"

namespace {

// Ring i of a diamond: the 4 i pixels at city-block distance i from (x, y).
void DrawRing(std::uint8_t* image, int x, int y, int i, int value) {
  // Each k puts one pixel on each of the four sides, a side running from an axis point up to but
  // not including the next one, so no corner is drawn twice: i = 2 gives (x, y+2), (x+1, y+1),
  // (x+2, y), (x+1, y-1) and four mirrored ones.
  for (int k = 0; k < i; ++k) {
    SetPixel(image, x + k, y + i - k, value, 0);
    SetPixel(image, x + i - k, y - k, value, 0);
    SetPixel(image, x - k, y - i + k, value, 0);
    SetPixel(image, x - i + k, y + k, value, 0);
  }
}

// Five points from (px, py), moving by (stepX, stepY) after each.
void DrawStroke(std::uint8_t* image, float px, float py, float stepX, float stepY, int value, int add) {
  for (int i = 0; i < 5; ++i) {
    SetPixel(image, NearestPixel(px), NearestPixel(py), value, add);
    px += stepX;
    py += stepY;
  }
}

}  // namespace

int FloorPixel(double v) {
  const double p = std::floor(v);
  // Written as a negated comparison so that a NaN, for which every comparison is false, also lands
  // at -FarPixel.
  if (!(p > -FarPixel)) return -FarPixel;
  if (p > FarPixel) return FarPixel;
  return static_cast<int>(p);
}

int NearestPixel(double v) { return FloorPixel(v + 0.5); }

void SetPixel(std::uint8_t* image, int x, int y, int value, int add) {
  if (x < 0 || x >= ImageWidth || y < 0 || y >= ImageHeight) return;
  std::uint8_t& pixel = image[static_cast<std::size_t>(y) * static_cast<std::size_t>(ImageWidth) +
                              static_cast<std::size_t>(x)];
  const int v = value & 0xFF;
  if (add != 0) {
    // Summed in int before clamping, so 200 plus 100 stores 255 rather than wrapping to 44.
    const int sum = pixel + v;
    pixel = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
  } else {
    pixel = static_cast<std::uint8_t>(v);
  }
}

// The solid form draws the centre and rings 1 to radius - 1, so a radius of 1 or less still gives
// the centre pixel. The outline draws only ring radius - 1, and nothing at all for a radius of 1
// or less.
void DrawDiamond(std::uint8_t* image, int x, int y, int radius, int value, int filled) {
  if (filled != 0) {
    SetPixel(image, x, y, value, 0);
    for (int i = 1; i < radius; ++i) DrawRing(image, x, y, i, value);
  } else if (radius - 1 >= 1) {
    DrawRing(image, x, y, radius - 1, value);
  }
}

void DrawLineArrow(std::uint8_t* image, int x1, int y1, int x2, int y2, int value, int arrow, int add) {
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const auto length = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  // A zero-length line draws nothing, not even its start point, and no arrow.
  if (length <= 0.0F) return;
  const float ux = static_cast<float>(dx) / length;
  const float uy = static_cast<float>(dy) / length;

  // A digital differential analyser in single precision: ceil(length) points.
  auto px = static_cast<float>(x1);
  auto py = static_cast<float>(y1);
  // A line of length 5 along an axis gives the start and four more points, so the end pixel itself
  // is drawn only by the arrow head.
  for (int i = 0; static_cast<float>(i) < length; ++i) {
    SetPixel(image, NearestPixel(px), NearestPixel(py), value, add);
    px += ux;
    py += uy;
  }
  if (arrow == 0) return;

  // Tick across the start, centred on it.
  DrawStroke(image, static_cast<float>(x1) + 2.0F * uy, static_cast<float>(y1) - 2.0F * ux, -uy, ux, value, add);
  // Head: the reversed direction turned by +0.3 and -0.3 radians.
  for (const double a : {Pi - 0.3, Pi + 0.3}) {
    // Rotates (ux, uy) by a; at Pi ± 0.3 the result points back from the tip, giving the head's
    // two barbs.
    const auto stepX = static_cast<float>(ux * std::cos(a) + uy * std::sin(a));
    const auto stepY = static_cast<float>(-ux * std::sin(a) + uy * std::cos(a));
    DrawStroke(image, static_cast<float>(x2), static_cast<float>(y2), stepX, stepY, value, add);
  }
}
