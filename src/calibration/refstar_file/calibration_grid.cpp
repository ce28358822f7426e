/*
 * Clears the byte image, then samples the plate solution at every second pixel and marks the pixel
 * between two neighbouring samples whose scaled right ascension or declination falls in a
 * different whole cell, which traces the grid lines. Afterwards each reference star gets a diamond
 * sized by its residual. Two row buffers carry the scaled values from sample to sample, so each
 * sample is compared with the one above and the one to its left.
 */
#include "calibration/refstar_file/calibration_grid.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "calibration/drawing.h"
#include "calibration/plate.h"
#include "common/globals.h"

namespace {

constexpr int kMarkValue = 255;
constexpr int kMaxMarkRadius = 7;

}  // namespace

GridSpacing GridSpacingFor(int fieldSizeDeg) {
  if (fieldSizeDeg > 100) return {1, 10};
  if (fieldSizeDeg > 50) return {2, 5};
  if (fieldSizeDeg > 25) return {5, 2};
  return {10, 1};
}

int StarMarkRadius(float residual, float scale) {
  if (scale == 0.0F) return 1;  // the quotient would be infinite or NaN
  // Example: residual 2 at scale 1.5 gives 4.0 and radius 4; residual 0.3 gives 0.6, raised to 1;
  // residual 10 gives 20, capped at 7.
  const double quotient = static_cast<double>(residual) * 3.0 / scale;
  if (!std::isfinite(quotient)) return 1;
  const double radius = std::floor(quotient);
  if (radius < 1.0) return 1;
  if (radius > kMaxMarkRadius) return kMaxMarkRadius;
  return static_cast<int>(radius);
}

void DrawCalibrationGrid(const PlateSolution* record, std::uint8_t* image, float residualScale,
                         const float* residuals) {
  std::memset(image, 0,
              static_cast<std::size_t>(ImageWidth) * static_cast<std::size_t>(ImageHeight));
  const GridSpacing spacing = GridSpacingFor(FieldSizeDeg);
  const int columns = ImageWidth / 2;
  const int rows = ImageHeight / 2;

  // Scaled right ascension and declination of the samples of the row above,
  // column by column; left of the current column they already hold the
  // current row.
  std::vector<float> raRow(static_cast<std::size_t>(columns > 0 ? columns : 0));
  std::vector<float> deRow(raRow.size());
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      float ra = 0.0F, de = 0.0F;
      ComputeRaDe(record, static_cast<float>(2 * i), static_cast<float>(2 * j), &ra, &de, 0.0F, 0.0F,
                  0.0F, 0.0F);
      const auto raScaled = ra * static_cast<float>(spacing.raMultiplier);
      const auto deScaled = de / static_cast<float>(spacing.deDivisor);
      const auto column = static_cast<std::size_t>(i);
      // Samples in the outer rows and columns only fill the buffers, so every tested sample has a
      // neighbour above and to its left.
      if (i >= 1 && i < columns - 1 && j >= 1 && j < rows - 1) {
        const float raCell = std::floor(raScaled);
        const float deCell = std::floor(deScaled);
        if (raCell != std::floor(raRow[column]) || deCell != std::floor(deRow[column])) {
          SetPixel(image, 2 * i, 2 * j - 1, kMarkValue, 0);
        }
        // raRow[column - 1] already holds this row's left neighbour, so this test is horizontal.
        if (raCell != std::floor(raRow[column - 1]) || deCell != std::floor(deRow[column - 1])) {
          SetPixel(image, 2 * i - 1, 2 * j, kMarkValue, 0);
        }
      }
      // Written only after both tests, so the vertical test above still sees the previous row.
      raRow[column] = raScaled;
      deRow[column] = deScaled;
    }
  }

  for (std::int32_t i = 0; i < record->NumOfRefStars; ++i) {
    const RefStar& star = record->RefStars[i];
    DrawDiamond(image, FloorPixel(star.X), FloorPixel(star.Y), StarMarkRadius(residuals[i], residualScale),
                kMarkValue, 1);
  }
}
