// A synthetic camera whose calibration is known in closed form.
//
// Astrometry: pixel (x, y) sees the sky through the textbook gnomonic
// projection about the tangent point (ra0, de0), with standard coordinates
// X (east) = -scale (x - cx) and Y (north) = -scale (y - cy).  Its stars lie
// point-symmetric about the plate centre (cx, cy): the normalised sum of
// their directions is then exactly the tangent point and their mean pixel
// the plate centre, so plate fits of any order reproduce the camera, the
// plate centre maps to (ra0, de0) and every residual is zero up to rounding.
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
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "support/plate_support.h"
#include "support/refstar_file.h"

struct GnomonicCamera {
  double ra0 = 3.25 * std::numbers::pi / 12.0;   // radians
  double de0 = 41.5 * std::numbers::pi / 180.0;  // radians
  double cx = 192.0, cy = 144.0;                 // plate centre, pixels
  double scale = 2.0 / 60.0 * std::numbers::pi / 180.0;  // radians per pixel

  SkyPosition Sky(double x, double y) const {
    return GnomonicToSky(-scale * (x - cx), -scale * (y - cy), ra0, de0);
  }
};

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
  int MeasuredStars() const { return last - first + 1 + 2 * static_cast<int>(pairSteps.size()); }
};

// The ladder's stars: per step j from first to last one star of B-V 0.5, magnitude offset - 0.1 j
// and pixel sum 2^j; per pair step j a star of B-V 0.3 and pixel sum
// 2^(j+1) and one of B-V 0.7 and pixel sum 2^(j-1), both of magnitude
// offset - 0.1 j.  Magnitudes are rounded to 0.1 (bin centres).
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

// `count` stars of the camera at symmetric (or scattered) pixels: first the
// ladder's measured stars, then unmeasured ones ("---", magnitude 7.5,
// B-V 0.4).
inline std::vector<RefStarFileEntry> CameraStars(const GnomonicCamera& camera, int count,
                                                 const PhotometricLadder& ladder, bool symmetric = true) {
  std::vector<RefStarFileEntry> stars = LadderStars(ladder);
  stars.resize(static_cast<std::size_t>(count), RefStarFileEntry{"", 7.5, 0.4, std::nullopt, 0, 0, 0, 0});
  const auto offsets = symmetric ? SymmetricOffsets(count) : ScatteredOffsets(count);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    stars[i].x = camera.cx + offsets[i].first;
    stars[i].y = camera.cy + offsets[i].second;
    const SkyPosition sky = camera.Sky(stars[i].x, stars[i].y);
    stars[i].ra = sky.ra * 12.0 / std::numbers::pi;
    stars[i].de = sky.de * 180.0 / std::numbers::pi;
  }
  return stars;
}

// A star at pixel (x, y) whose catalogue position lies `arcmin` north of
// where the camera sees that pixel (magnitude 5.0, B-V 0.5, not measured).
inline RefStarFileEntry DisplacedStar(const GnomonicCamera& camera, double x, double y, double arcmin) {
  const SkyPosition sky = camera.Sky(x, y);
  RefStarFileEntry star;
  star.x = x;
  star.y = y;
  star.ra = sky.ra * 12.0 / std::numbers::pi;
  star.de = sky.de * 180.0 / std::numbers::pi + arcmin / 60.0;
  return star;
}

// A plate solution of order 1 that maps pixels exactly like the camera:
// xi = scale dx, eta = scale dy about the camera's tangent point, with the
// projection axes of that point.
inline PlatePtr CameraPlate(const GnomonicCamera& camera) {
  PlatePtr record = NewClearedPlate();
  AllocatePlateConstants(record.get(), 1);
  record->CenterRa = static_cast<float>(camera.ra0);
  record->CenterDe = static_cast<float>(camera.de0);
  record->CenterOfPlateX = static_cast<float>(camera.cx);
  record->CenterOfPlateY = static_cast<float>(camera.cy);
  const double a = camera.ra0, d = camera.de0;
  const float c[3] = {static_cast<float>(std::cos(a) * std::cos(d)), static_cast<float>(std::sin(a) * std::cos(d)),
                      static_cast<float>(std::sin(d))};
  const float p[3] = {static_cast<float>(std::cos(a) * std::sin(d)), static_cast<float>(std::sin(a) * std::sin(d)),
                      static_cast<float>(-std::cos(d))};
  const float q[3] = {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a)), 0.0F};
  std::memcpy(record->CenterVector, c, sizeof c);
  std::memcpy(record->AxisP, p, sizeof p);
  std::memcpy(record->AxisQ, q, sizeof q);
  double** k = record->PlateConstants;
  for (int i = 1; i <= 3; ++i) k[i][1] = k[i][2] = 0.0;
  k[1][1] = camera.scale;
  k[2][2] = camera.scale;
  return record;
}
