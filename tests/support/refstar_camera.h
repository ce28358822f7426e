// Reference star files whose calibration is known in closed form, for the
// synthetic camera of support/synthetic_camera.h.
//
// Astrometry: the stars lie point-symmetric about the plate centre and their
// catalogue positions are those the camera (order 1, no distortion) sees at
// their pixels.  The normalised sum of their directions is then exactly the
// tangent point and their mean pixel the plate centre, so plate fits of any
// order reproduce the camera, the plate centre maps to the tangent point
// and every residual is zero up to rounding.
//
// Photometry (a "ladder"): the colour-corrected magnitude of a pixel sum P is
// offset - 0.1 log2(P), that is slope -0.1 / log10(2) = -0.33219 and the
// given offset, and the colour correction is 0.5 (B-V) - 0.25.  Every star's
// magnitude lies at the centre of a 0.1-magnitude bin, and stars whose
// colour differs from B-V = 0.5 come in pairs of one catalogue magnitude
// (B-V 0.3 and 0.7), so that each bin's mean colour is 0.5.  The three fits
// of the calibration then reproduce slope, offset and colour correction
// exactly (up to rounding).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "support/plate_support.h"
#include "support/refstar_file.h"
#include "support/synthetic_camera.h"

// A narrow-field PAL camera in Perseus: 2' per pixel (about 12.7 x 9.5
// degrees), tangent point RA 3.25 h, Dec 41.5 degrees, order 1.
inline CameraGeometry NarrowFieldCamera() {
  CameraGeometry g;
  g.raHours = 3.25;
  g.deDeg = 41.5;
  g.scaleDeg = 2.0 / 60.0;
  return g;
}

// Pixel offsets of `count` stars without any symmetry (whole pixels,
// |dx| <= 170, |dy| <= 110, distinct for up to 500 stars).  Small
// point-symmetric sets can make a leave-one-out fit singular (an odd cubic,
// or a central conic, passes through every pair), scattered ones do not.
inline std::vector<std::pair<double, double>> ScatteredOffsets(int count) {
  std::vector<std::pair<double, double>> offsets;
  for (int p = 0; p < count; ++p) {
    offsets.emplace_back(((p * 53) % 29 - 14) * 12.0 + (p * 7) % 3, ((p * 31) % 19 - 9) * 12.0 + (p * 5) % 4);
  }
  return offsets;
}

// Pixel offsets of `count` stars, point-symmetric about (0, 0): the centre
// itself for an odd count, then pairs (dx, dy), (-dx, -dy) with dy > 0,
// scattered over |dx| <= 168, 3 <= dy <= 111 (whole pixels; distinct for up
// to 1100 stars).
inline std::vector<std::pair<double, double>> SymmetricOffsets(int count) {
  std::vector<std::pair<double, double>> offsets;
  if (count % 2 == 1) offsets.emplace_back(0.0, 0.0);
  for (int p = 0; p < count / 2; ++p) {
    const double dx = ((p * 53) % 29 - 14) * 12.0;
    const double dy = ((p * 31) % 19) * 6.0 + 3.0;
    offsets.emplace_back(dx, dy);
    offsets.emplace_back(-dx, -dy);
  }
  return offsets;
}

struct PhotometricLadder {
  double offset = 4.0;  // corrected magnitude of pixel sum 1
  int first = 0;        // stars of B-V 0.5 with pixel sums 2^first .. 2^last (last <= 30)
  int last = 20;
  std::vector<int> pairSteps = {2, 5, 8, 11, 14};  // j: a pair at magnitude offset - 0.1 j (1 <= j <= 29)

  static double Slope() { return -0.1 / std::log10(2.0); }
  static constexpr double ColorSlope = 0.5;
  static constexpr double ColorOffset = -0.25;
};

// The ladder's stars: per step j from first to last one star of B-V 0.5,
// magnitude offset - 0.1 j and pixel sum 2^j; per pair step j a star of B-V
// 0.3 and pixel sum 2^(j+1) and one of B-V 0.7 and pixel sum 2^(j-1), both of
// magnitude offset - 0.1 j.  Magnitudes are rounded to 0.1 (bin centres).
inline std::vector<RefStarFileEntry> LadderStars(const PhotometricLadder& ladder) {
  auto magnitude = [&](int j) { return std::round((ladder.offset - 0.1 * j) * 10.0) / 10.0; };
  std::vector<RefStarFileEntry> stars;
  for (int j = ladder.first; j <= ladder.last; ++j) {
    RefStarFileEntry star;
    star.magnitude = magnitude(j);
    star.colorIndex = 0.5;
    star.pixelSum = std::int64_t{1} << j;
    stars.push_back(star);
  }
  for (const int j : ladder.pairSteps) {
    RefStarFileEntry blue;
    blue.magnitude = magnitude(j);
    blue.colorIndex = 0.3;
    blue.pixelSum = std::int64_t{1} << (j + 1);
    RefStarFileEntry red = blue;
    red.colorIndex = 0.7;
    red.pixelSum = std::int64_t{1} << (j - 1);
    stars.push_back(blue);
    stars.push_back(red);
  }
  return stars;
}

// Sets a star's catalogue position to what the camera sees at its pixel.
inline void PlaceStar(const CameraGeometry& camera, RefStarFileEntry* star) {
  const textbook::SkyPosition sky = CameraPixelToSky(camera, star->x, star->y);
  star->ra = sky.ra * 12.0 / std::numbers::pi;
  star->de = sky.de * 180.0 / std::numbers::pi;
}

// `count` stars of the camera at symmetric (or scattered) pixels about its
// plate centre: first the ladder's measured stars, then unmeasured ones
// ("---", magnitude 7.5, B-V 0.4).
inline std::vector<RefStarFileEntry> CameraStars(const CameraGeometry& camera, int count,
                                                 const PhotometricLadder& ladder, bool symmetric = true) {
  std::vector<RefStarFileEntry> stars = LadderStars(ladder);
  stars.resize(static_cast<std::size_t>(count), RefStarFileEntry{"", 7.5, 0.4, std::nullopt, 0, 0, 0, 0});
  const auto offsets = symmetric ? SymmetricOffsets(count) : ScatteredOffsets(count);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    stars[i].x = camera.centerX + offsets[i].first;
    stars[i].y = camera.centerY + offsets[i].second;
    PlaceStar(camera, &stars[i]);
  }
  return stars;
}

// A star at pixel (x, y) whose catalogue position lies `arcmin` north of
// where the camera sees that pixel (magnitude 5.0, B-V 0.5, not measured).
inline RefStarFileEntry DisplacedStar(const CameraGeometry& camera, double x, double y, double arcmin) {
  RefStarFileEntry star;
  star.x = x;
  star.y = y;
  PlaceStar(camera, &star);
  star.de += arcmin / 60.0;
  return star;
}
