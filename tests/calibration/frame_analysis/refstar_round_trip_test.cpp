// Files written by the reference star file writer, read back by the
// reference star reader: the camera that the entries describe comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/frame_analysis/frame_analysis.h"
#include "calibration/frame_analysis/refstar_writer.h"
#include "calibration/plate.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/refstar_camera.h"
#include "support/refstar_read.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Sidereal hours per solar hour (IAU 1982 value, as the textbooks give it).
constexpr double kSiderealRate = 1.00273790935;

// A narrow camera whose field straddles 0h of right ascension.
CameraGeometry CameraAtZeroHours() {
  CameraGeometry g = NarrowFieldCamera();
  g.raHours = 0.05;
  return g;
}

struct RoundTripCase {
  int mode;           // OperationMode of the camera
  double centerX;     // plate centre handed to the writer, pixels
  double centerY;
  int daysLater;      // observation date after the captured one
  friend std::ostream& operator<<(std::ostream& out, const RoundTripCase& c) {
    return out << "mode " << c.mode << " centre " << c.centerX << "," << c.centerY << " after " << c.daysLater
               << " days";
  }
};

class RefStarRoundTripTest : public PalReadingTest, public testing::WithParamInterface<RoundTripCase> {
 protected:
  TempDir dir;
};

TEST_P(RefStarRoundTripTest, ReaderRecoversTheCamera) {
  const RoundTripCase& c = GetParam();
  const CameraGeometry camera = CameraAtZeroHours();
  const std::vector<RefStarFileEntry> entries = CameraStars(camera, 60, PhotometricLadder{}, false);

  // The camera's settings as the frame analysis finds them.
  OperationMode = c.mode;
  NoiseLevel = 12.0F;
  MaxStarDiameter = 5.0F;
  MinStarDiameter = 1.0F;
  PlatePtr plate = NewClearedPlate();
  plate->CenterOfPlateX = static_cast<float>(c.centerX);
  plate->CenterOfPlateY = static_cast<float>(c.centerY);
  plate->OrderOfPlateConstants = 1;
  ObservationDate = {9, 2, 2021};
  ObservationTime = {21, 15, 42.7F};
  const Instant instant = CaptureInstant();

  // Frames `daysLater` days on: an unguided camera sees each star where the
  // sky of the captured instant stood (24.0657 sidereal hours a day)
  // earlier; a guided one where it always does, and has no date at all.
  ObservationDate = {9 + c.daysLater, 2, 2021};
  ObservationTime = {21, 15, 42.0F};
  const double shift = c.mode == 1 ? 0.0 : 24.0 * c.daysLater * kSiderealRate;
  if (c.mode == 1) ObservationDate = {NotSet, NotSet, NotSet};
  std::vector<RefStar> list(entries.size());
  std::vector<DetectedStar> stars(entries.size());
  std::vector<int> pairs(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    list[i].Magnitude = static_cast<float>(entries[i].magnitude);
    list[i].ColorIndex = static_cast<float>(entries[i].colorIndex);
    list[i].Ra = static_cast<float>(std::fmod(entries[i].ra + shift, 24.0));
    list[i].De = static_cast<float>(entries[i].de);
    stars[i].X = -static_cast<float>(entries[i].x);  // marked as matched
    stars[i].Y = static_cast<float>(entries[i].y);
    stars[i].PixelSum = static_cast<std::int32_t>(entries[i].pixelSum.value_or(0));
    pairs[i] = static_cast<int>(i);
  }

  const std::string path = dir.File("written.ref");
  std::FILE* stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  WriteRefStarHeader(stream, plate.get(), &instant);
  int number = 0;
  WriteRefStarEntries(stream, &instant, list.data(), stars.data(), pairs.data(), pairs.data(),
                      static_cast<int>(pairs.size()), &number);
  std::fclose(stream);
  ASSERT_EQ(number, 60);

  // Read back as the tool reads a file.
  const std::string text = ReadFileBytes(path);
  OperationMode = 0;
  RefStarRead read = ReadRefStarText(path, text);
  ASSERT_EQ(read.result, 1) << read.output << text;
  EXPECT_NEAR(read.record->PhotometricSlope, PhotometricLadder::Slope(), 1e-3);

  EXPECT_FLOAT_EQ(read.record->CenterOfPlateX, static_cast<float>(std::min(c.centerX, 383.0)));
  EXPECT_FLOAT_EQ(read.record->CenterOfPlateY, static_cast<float>(std::min(c.centerY, 287.0)));
  // A plate centre away from the tangent point is no longer the camera's
  // (the reader takes the tangent point there): only the reading counts.
  if (c.centerX != camera.centerX) return;

  // At the captured instant every pixel shows the camera's sky, within the
  // rounding of the written positions (RA to 0.0001 h, x and y to 0.01 px).
  ObservationDate = {9, 2, 2021};
  ObservationTime = {21, 15, 42.0F};
  const std::pair<double, double> pixels[] = {{0, 0}, {383, 0}, {0, 287}, {383, 287}, {192, 144}};
  for (const auto& [x, y] : pixels) {
    float ra = 0.0F, de = 0.0F;
    ComputeRaDe(read.record.get(), static_cast<float>(x), static_cast<float>(y), &ra, &de, 0, 0, 0, 0);
    const textbook::SkyPosition expected = CameraPixelToSky(camera, x, y);
    EXPECT_LT(textbook::SeparationDeg(ra * kPi / 12.0, de * kPi / 180.0, expected.ra, expected.de) * 60.0,
              0.05)
        << x << "," << y;
  }
}

// Two days take an unguided camera's RA back by 48.13 h, past 24 twice; a
// guided camera's observation date may be unset; a plate centre of 383.6 or
// 287.5 would be written as the frame size.
INSTANTIATE_TEST_SUITE_P(Cases, RefStarRoundTripTest,
                         testing::Values(RoundTripCase{0, 192.0, 144.0, 0}, RoundTripCase{0, 192.0, 144.0, 2},
                                         RoundTripCase{1, 192.0, 144.0, 2}, RoundTripCase{2, 192.0, 144.0, 0},
                                         RoundTripCase{0, 383.6, 287.5, 0}),
                         PrintedName());

}  // namespace
