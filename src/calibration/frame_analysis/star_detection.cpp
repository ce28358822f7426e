#include "calibration/frame_analysis/star_detection.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "common/globals.h"

namespace {

// Neighbours of a pixel in the order they are examined: the row above from
// the left, the two beside it, the row below from the left.
constexpr int kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// Bit k set when a pixel value is not 0.
unsigned Bit(std::uint8_t value, int k) { return static_cast<unsigned>(value != 0) << k; }

// Index of the first non-zero byte of image[from .. end), or end.  Star
// pixels are sparse, so the scan skips 32 zero bytes at a time.
long NextStarPixel(const std::uint8_t* image, long from, long end) {
  while (from + 32 <= end) {
    std::uint64_t words[4];
    std::memcpy(words, image + from, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
    from += 32;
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
  long neighbourOffset[8];
  for (int k = 0; k < 8; ++k) {
    neighbourOffset[k] = static_cast<long>(kNeighbourDy[k]) * width + kNeighbourDx[k];
  }
  int count = 0;

  for (long start = NextStarPixel(starPixels, 0, end); start < end;
       start = NextStarPixel(starPixels, start + 1, end)) {
    const int x0 = static_cast<int>(start % width);
    const int y0 = static_cast<int>(start / width);

    // Sums of the group, exact in 64-bit integers: a large group of bright
    // pixels passes 2^31, and a float sum would round beyond 2^24.
    std::int64_t sumG = GammaTable[starPixels[start]];
    std::int64_t sumXG = x0 * sumG;
    std::int64_t sumYG = y0 * sumG;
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
      const long index = static_cast<long>(y) * width + x;
      // Which neighbours are star pixels, bit k for neighbour k: gathered
      // first without branches (whether a neighbour is set cannot be
      // predicted), then only the set ones are taken, in order.
      unsigned set = 0;
      if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
        const std::uint8_t* above = starPixels + index - width;
        const std::uint8_t* here = starPixels + index;
        const std::uint8_t* below = starPixels + index + width;
        set = Bit(above[-1], 0) | Bit(above[0], 1) | Bit(above[1], 2) | Bit(here[-1], 3) |
              Bit(here[1], 4) | Bit(below[-1], 5) | Bit(below[0], 6) | Bit(below[1], 7);
      } else {
        for (int k = 0; k < 8; ++k) {
          const int nx = x + kNeighbourDx[k];
          const int ny = y + kNeighbourDy[k];
          if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
          set |= static_cast<unsigned>(starPixels[index + neighbourOffset[k]] != 0) << k;
        }
      }
      // A full stack leaves the remaining neighbours for later groups of
      // the scan.
      while (set != 0 && depth < FillStackSize) {
        const int k = std::countr_zero(set);
        set &= set - 1;
        const int nx = x + kNeighbourDx[k];
        const int ny = y + kNeighbourDy[k];
        std::uint8_t& pixel = starPixels[index + neighbourOffset[k]];
        const std::int32_t g = GammaTable[pixel];
        sumG += g;
        sumXG += static_cast<std::int64_t>(nx) * g;
        sumYG += static_cast<std::int64_t>(ny) * g;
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
    star.X = static_cast<float>(static_cast<double>(sumXG) / static_cast<double>(sumG));
    star.Y = static_cast<float>(static_cast<double>(sumYG) / static_cast<double>(sumG));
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
