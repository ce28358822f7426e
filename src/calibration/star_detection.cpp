#include "calibration/star_detection.h"

#include <cmath>
#include <cstring>

#include "common/globals.h"

namespace {

// Neighbours of a pixel in the order they are examined: the row above from
// the left, the two beside it, the row below from the left.
constexpr int kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// Index of the first non-zero byte of image[from .. end), or end.  Star
// pixels are sparse, so the scan skips eight zero bytes at a time.
long NextStarPixel(const std::uint8_t* image, long from, long end) {
  while (from < end && (from & 7) != 0) {
    if (image[from] != 0) return from;
    ++from;
  }
  while (from + 8 <= end) {
    std::uint64_t word;
    std::memcpy(&word, image + from, sizeof word);
    if (word != 0) break;
    from += 8;
  }
  while (from < end && image[from] == 0) ++from;
  return from;
}

}  // namespace

int DetectStars(const PlateSolution* plate, std::uint8_t* starPixels, DetectedStar* stars,
                int* stackX, int* stackY) {
  const int width = ImageWidth;
  const int height = ImageHeight;
  const long end = static_cast<long>(width) * height;
  const float sizeLimit = MaxStarDiameter + 1.0F;
  int count = 0;

  for (long start = NextStarPixel(starPixels, 0, end); start < end;
       start = NextStarPixel(starPixels, start + 1, end)) {
    const int x0 = static_cast<int>(start % width);
    const int y0 = static_cast<int>(start / width);

    // Sums of the group: weights as integers (64 bits, a large group of
    // bright pixels may pass 2^31), weighted coordinates as floats.
    std::int64_t sumG = GammaTable[starPixels[start]];
    float sumXG = static_cast<float>(x0) * static_cast<float>(sumG);
    float sumYG = static_cast<float>(y0) * static_cast<float>(sumG);
    long n = 1;
    starPixels[start] = 0;
    int depth = 0;
    stackX[depth] = x0;
    stackY[depth] = y0;
    ++depth;

    while (depth > 0) {
      --depth;
      const int x = stackX[depth];
      const int y = stackY[depth];
      for (int k = 0; k < 8; ++k) {
        const int nx = x + kNeighbourDx[k];
        const int ny = y + kNeighbourDy[k];
        if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
        std::uint8_t& pixel = starPixels[static_cast<long>(ny) * width + nx];
        // A full stack leaves the pixel for a later group of the scan.
        if (pixel == 0 || depth >= FillStackSize) continue;
        const std::int32_t g = GammaTable[pixel];
        sumG += g;
        sumXG += static_cast<float>(nx) * static_cast<float>(g);
        sumYG += static_cast<float>(ny) * static_cast<float>(g);
        ++n;
        pixel = 0;
        stackX[depth] = nx;
        stackY[depth] = ny;
        ++depth;
      }
    }

    // The group goes into the next free slot; a rejected one is overwritten
    // by the next group, and the slot after the last accepted detection
    // takes every group once the table is full.
    DetectedStar& star = stars[count];
    star.X = sumXG / static_cast<float>(sumG);
    star.Y = sumYG / static_cast<float>(sumG);
    star.PixelSum = sumG > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sumG);
    star.Magnitude = static_cast<float>(plate->PhotometricSlope * std::log10(static_cast<double>(sumG)) +
                                        plate->PhotometricOffset);
    // Comparisons are written so that a centroid or magnitude that is not a
    // number (a group of zero weight) is rejected.
    const bool accepted = count < MaxDetectedStars && star.Magnitude > -1.0F && star.X > 1.0F &&
                          star.X < static_cast<float>(width - 1) && star.Y > 1.0F &&
                          star.Y < static_cast<float>(height - 1) &&
                          std::sqrt(static_cast<float>(n)) < sizeLimit;
    if (accepted) ++count;
  }
  return count;
}
