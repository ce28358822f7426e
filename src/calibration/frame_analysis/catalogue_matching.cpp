#include "calibration/frame_analysis/catalogue_matching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calibration/drawing.h"
#include "calibration/frame_analysis/detection_markers.h"
#include "calibration/plate.h"
#include "common/globals.h"

namespace {

// Bins of the nearest-neighbour histogram, tenths of a pixel.
constexpr int kHistogramBins = 601;

}  // namespace

void ShiftProjectedStars(RefStar* list, int count, int frameNumber, const int* rowFrameNumbers) {
  const double secondsPerFrame = PalMode != 0 ? 0.04 : 1.0 / 30.0;
  for (int i = 0; i < count; ++i) {
    RefStar& star = list[i];
    const int row = std::clamp(NearestPixel(star.Y), 0, ImageHeight - 1);
    const double dt = (frameNumber - rowFrameNumbers[row]) * secondsPerFrame;
    double ra = star.Ra + dt / 3600.0;
    ra = std::floor(ra * 10000.0) * 0.0001;
    if (ra >= 24.0) ra -= 24.0;
    star.Ra = static_cast<float>(ra);
  }
}

float MatchRadiusSquared(const RefStar* list, int count, float* nearest, int* order) {
  // Nearest neighbours by a sweep along x: from each star the others are
  // visited in order of their x distance, on either side, until that alone
  // is no nearer than the nearest found (the squared distance of a pair is
  // the same whichever of the two is visited from).
  for (int i = 0; i < count; ++i) order[i] = i;
  std::sort(order, order + count, [list](int a, int b) { return list[a].X < list[b].X; });
  for (int p = 0; p < count; ++p) {
    const float xi = list[order[p]].X;
    const float yi = list[order[p]].Y;
    float best = 999999.0F;
    auto visit = [&](int q) {
      const float dx = xi - list[order[q]].X;
      if (dx * dx >= best) return false;
      const float dy = yi - list[order[q]].Y;
      const float d2 = dx * dx + dy * dy;
      if (d2 < best) best = d2;
      return true;
    };
    for (int q = p + 1; q < count && visit(q); ++q) {
    }
    for (int q = p - 1; q >= 0 && visit(q); --q) {
    }
    nearest[order[p]] = best;
  }

  int histogram[kHistogramBins] = {};
  for (int i = 0; i < count; ++i) {
    const int k = static_cast<int>(std::floor(10.0 * std::sqrt(static_cast<double>(nearest[i])) + 0.5));
    ++histogram[std::min(k, kHistogramBins - 1)];
  }

  // Crowding distance: the largest e / 10 below which fewer than one in
  // twenty stars has its nearest neighbour.
  float crowding = 0.0F;
  int within = histogram[0];
  for (int e = 1; e < kHistogramBins; ++e) {
    within += histogram[e];
    if (20 * within >= count) break;
    crowding = 0.1F * static_cast<float>(e);
  }

  // Five times the calibration's RMS, arc minutes into pixels.
  const float accuracy = OcRms * 5.0F / 60.0F * static_cast<float>(ImageHeight) /
                         static_cast<float>(FieldSizeDeg);
  const float r = crowding < accuracy ? crowding : accuracy;
  const float r2 = r * r;
  return r2 >= 2.0F ? r2 : 2.0F;
}

int MatchStars(const PlateSolution* plate, RefStar* list, int count, DetectedStar* stars,
               int detected, float r2, float offsetX, float offsetY, float offsetRa,
               float offsetDe, int* pairStar, int* pairDetection, std::uint8_t* starPixels,
               NearPairSums* sums) {
  *sums = NearPairSums{};
  std::memset(starPixels, 0, static_cast<std::size_t>(ImageWidth) * static_cast<std::size_t>(ImageHeight));
  const float nearCircle = 10.0F * r2;
  int matched = 0;

  for (int i = 0; i < count; ++i) {
    RefStar& star = list[i];
    float ox = offsetX;
    float oy = offsetY;
    if (LocalScaleMode == 2) {
      ox = offsetRa / 60.0F * star.DxDRa + offsetDe / 60.0F * star.DxDDe;
      oy = offsetRa / 60.0F * star.DyDRa + offsetDe / 60.0F * star.DyDDe;
    }
    const float px = star.X + ox;
    const float py = star.Y + oy;

    // The nearest unmarked detection; the first in table order on a tie.
    float best = 9999.0F;
    int candidate = -1;
    for (int j = 0; j < detected; ++j) {
      if (stars[j].X <= 0.0F) continue;
      const float dy = py - stars[j].Y;
      const float dx = px - stars[j].X;
      const float d2 = dy * dy + dx * dx;
      if (d2 < best) {
        best = d2;
        candidate = j;
      }
    }
    if (candidate < 0 || best >= nearCircle) continue;

    DetectedStar& detection = stars[candidate];
    float ra = 0.0F;
    float de = 0.0F;
    ComputeRaDe(plate, detection.X, detection.Y, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
    double dRa = (static_cast<double>(ra) - star.Ra) * 15.0;
    if (dRa > 180.0) dRa -= 360.0;
    if (dRa < -180.0) dRa += 360.0;
    const double dx = static_cast<double>(detection.X) - star.X;
    const double dy = static_cast<double>(detection.Y) - star.Y;
    sums->DRa += dRa * 60.0;
    sums->DDe += (static_cast<double>(de) - star.De) * 60.0;
    sums->Dx += dx;
    sums->Dy += dy;
    sums->Distance += std::sqrt(dy * dy + dx * dx);
    sums->OffsetDistance += std::sqrt(static_cast<double>(best));
    ++sums->Count;

    if (best < r2) {
      pairStar[matched] = i;
      pairDetection[matched] = candidate;
      DrawMatchedPair(plate, star, detection, starPixels);
      star.X = -star.X;
      detection.X = -detection.X;
      ++matched;
    }
  }
  return matched;
}
