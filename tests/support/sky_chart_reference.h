// Independent reference images of the sky charts: wcslib's orthographic
// (SIN) world-to-pixel for the projection, and marks drawn by the test
// itself from their geometric description, not through the drawing module.
//
// A chart about (ra0, de0) with a hemisphere of R pixels on a W x H frame is
// wcslib's SIN with CRVAL (ra0, de0), CRPIX (W/2 + 1, H/2 + 1) (FITS pixels
// count from 1), CD = diag(-180/(pi R), 180/(pi R)) and LONPOLE 180; the
// chart's pixel is (floor(x), H - 1 - floor(y)) of wcslib's 0-based (x, y),
// since its rows run upwards.
#pragma once

#include <gtest/gtest.h>
#include <wcs.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "support/plate_support.h"

using Image = std::vector<std::uint8_t>;

// The fixed charts' centres, degrees, and their hemisphere radius for a
// frame `width` pixels wide: (width / 2) / 0.85.
struct ChartCentreDeg {
  double ra;
  double de;
};
inline constexpr ChartCentreDeg kFixedChartCentres[9] = {{0, 90},  {90, 45},  {270, 45},  {0, 0},  {120, 0},
                                                         {240, 0}, {90, -45}, {270, -45}, {0, -90}};
inline double FixedChartRadius(int width) { return (width / 2) / 0.85; }

// A chart pixel of the reference, and whether the position lies too near a
// pixel border (or the hemisphere's rim) for a byte comparison to be fair.
struct ChartPixel {
  bool shown;  // less than 90 degrees from the centre
  int x, y;
  // Within 1e-6 rad of 90 degrees, or shown within 1e-4 px of a pixel border
  // with a mark that can reach the frame.
  bool nearTie;
};

class WcsSinChart {
 public:
  WcsSinChart(double raDeg, double deDeg, double radius, int width, int height)
      : width_(width), height_(height) {
    centre_ = {raDeg, deDeg};
    wcs_.flag = -1;
    if (wcsini(1, 2, &wcs_) != 0) std::abort();
    std::snprintf(wcs_.ctype[0], 72, "%s", "RA---SIN");
    std::snprintf(wcs_.ctype[1], 72, "%s", "DEC--SIN");
    wcs_.crval[0] = raDeg;
    wcs_.crval[1] = deDeg;
    wcs_.crpix[0] = width / 2 + 1.0;
    wcs_.crpix[1] = height / 2 + 1.0;
    wcs_.lonpole = 180.0;
    wcs_.altlin |= 2;
    const double scale = 180.0 / (std::numbers::pi * radius);
    wcs_.cd[0] = -scale;
    wcs_.cd[1] = 0.0;
    wcs_.cd[2] = 0.0;
    wcs_.cd[3] = scale;
    if (wcsset(&wcs_) != 0) std::abort();
  }
  ~WcsSinChart() { wcsfree(&wcs_); }
  WcsSinChart(const WcsSinChart&) = delete;
  WcsSinChart& operator=(const WcsSinChart&) = delete;

  // reach: pixels that the mark drawn there extends from its centre.
  ChartPixel Project(double raDeg, double deDeg, int reach = 0) {
    constexpr double kRad = std::numbers::pi / 180.0;
    const double distance =
        SeparationDeg(raDeg * kRad, deDeg * kRad, centre_.ra * kRad, centre_.de * kRad) * kRad;
    ChartPixel p{distance < std::numbers::pi / 2.0, 0, 0,
                 std::fabs(distance - std::numbers::pi / 2.0) < 1e-6};
    if (!p.shown) return p;
    double world[2] = {raDeg, deDeg};
    double phi = 0.0, theta = 0.0, image[2] = {0.0, 0.0}, pixel[2] = {0.0, 0.0};
    int status = 0;
    if (wcss2p(&wcs_, 1, 2, world, &phi, &theta, image, pixel, &status) != 0 || status != 0) std::abort();
    const double x = pixel[0] - 1.0, y = pixel[1] - 1.0;
    p.x = static_cast<int>(std::floor(x));
    p.y = height_ - 1 - static_cast<int>(std::floor(y));
    const bool reachesFrame =
        p.x >= -reach - 1 && p.x <= width_ + reach && p.y >= -reach - 1 && p.y <= height_ + reach;
    p.nearTie = p.nearTie || (reachesFrame && (NearBorder(x) || NearBorder(y)));
    return p;
  }

 private:
  static bool NearBorder(double v) { return std::fabs(v - std::round(v)) < 1e-4; }

  ChartCentreDeg centre_{};
  int width_;
  int height_;
  wcsprm wcs_{};
};

// Sets pixel (x, y) of a width x height image when it lies in the frame.
inline void PutPixel(Image& image, int width, int height, int x, int y, std::uint8_t value) {
  if (x >= 0 && x < width && y >= 0 && y < height) image[static_cast<std::size_t>(y * width + x)] = value;
}

// The filled diamond |dx| + |dy| <= r - 1 (the centre alone for r <= 1).
inline void FillDiamond(Image& image, int width, int height, int x, int y, int r) {
  const int reach = r > 1 ? r - 1 : 0;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (std::abs(dx) + std::abs(dy) <= reach) PutPixel(image, width, height, x + dx, y + dy, 255);
    }
  }
}

// The radiant marker drawn by hand: the two five-pixel diagonals of a cross
// and the three-pixel sides of an octagon of radius 3 around it.
//   . . X X X . .
//   . X . . . X .
//   X . X . X . X
//   X . . X . . X
//   X . X . X . X
//   . X . . . X .
//   . . X X X . .
inline void MarkRadiant(Image& image, int width, int height, int x, int y) {
  static const char* const kRows[7] = {"..XXX..", ".X...X.", "X.X.X.X", "X..X..X",
                                       "X.X.X.X", ".X...X.", "..XXX.."};
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      if (kRows[r][c] == 'X') PutPixel(image, width, height, x - 3 + c, y - 3 + r, 255);
    }
  }
}

// Number of bytes in which two images differ, and the first of them.
inline testing::AssertionResult SameImage(const Image& expected, const Image& actual, int width) {
  int differing = 0, first = -1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      if (first < 0) first = static_cast<int>(i);
      ++differing;
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % width << ", "
                                     << first / width << "): expected "
                                     << int{expected[static_cast<std::size_t>(first)]} << ", got "
                                     << int{actual[static_cast<std::size_t>(first)]};
}
