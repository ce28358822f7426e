// The reference star reader on arbitrary files: a reading call as the tool
// makes it (PAL frame, cleared record, mode -2), then a refit with the grid
// drawn (mode 2) on what was read.
//
// Checked: a failed read leaves an error in MessageBuffer; a good read leaves
// every setting and star within the ranges the reader tests, the standard
// value exactly for each detection and gamma item that the file lacks (and
// the identity as gamma table without a gamma), the order of the plate
// constants within its caps and the constant matrix of that order; the
// refit reproduces the fit of the reading call bit for bit, changes no star,
// gives OperationMode back and draws nothing but grid marks, all within the
// frame.  A singular fit ends the program with GAUSSJ's message, on
// purpose; that is a normal end here.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/fuzz_support.h"

namespace {

constexpr int kWidth = 384;  // PAL frame
constexpr int kHeight = 288;

// Values in force after a good read for an item of the detection group or
// the gamma that the file lacks.
constexpr float kStandardNoiseLevel = 10.0F;
constexpr float kStandardMaxStarDiameter = 5.0F;
constexpr float kStandardMinStarDiameter = 1.0F;
constexpr float kStandardGamma = 1.0F;

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
bool InHalfOpen(float v, float lo, float hiExcluded) { return v >= lo && v < hiExcluded; }

struct Fixture {
  std::string file = ScratchDirectory() + "/camera.ref";
  PlateSolution* record = static_cast<PlateSolution*>(std::calloc(1, sizeof(PlateSolution)));
  // Exactly one frame, so that a mark drawn outside it is caught.
  std::unique_ptr<std::uint8_t[]> image = std::make_unique<std::uint8_t[]>(kWidth * kHeight);
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The record as the tool allocates it, all zero: the header and the entries
// the former call may have written, those below the count it left and the
// one that ended its list (the whole record is 4 MB).
void ClearRecord(PlateSolution* record) {
  FreePlateConstants(record);
  // A failed read may leave any count (2^31 - 1 for a huge one).
  const auto used = static_cast<std::size_t>(std::clamp(record->NumOfRefStars, -1, MaxRefStars - 1) + 1);
  std::memset(static_cast<void*>(record), 0, offsetof(PlateSolution, RefStars) + used * sizeof(RefStar));
}

// What a program end may say here: GAUSSJ's two texts for a singular matrix.
void CheckProgramEnd(int status) {
  FUZZ_CHECK(status == -1);
  FUZZ_CHECK(std::strcmp(MessageBuffer, "GAUSSJ: Singular Matrix-1\n") == 0 ||
             std::strcmp(MessageBuffer, "GAUSSJ: Singular Matrix-2\n") == 0);
}

// Whether the file holds `keyword` anywhere.  The reader knows an item only
// by its keyword, spelt exactly so: a file without it lacks the item.  One
// with it may still lack it (in a star's name, after the end mark) and is
// not judged.
bool Mentions(std::string_view file, std::string_view keyword) {
  return file.find(keyword) != std::string_view::npos;
}

void CheckStandardValues(std::string_view file) {
  if (!Mentions(file, "NoiseLevel")) FUZZ_CHECK(NoiseLevel == kStandardNoiseLevel);
  if (!Mentions(file, "MaxStarDiameter")) FUZZ_CHECK(MaxStarDiameter == kStandardMaxStarDiameter);
  if (!Mentions(file, "MinStarDiameter")) FUZZ_CHECK(MinStarDiameter == kStandardMinStarDiameter);
  if (!Mentions(file, "GammaCorrection")) {
    FUZZ_CHECK(GammaCorrection == kStandardGamma);
    for (int v = 0; v < 256; ++v) FUZZ_CHECK(GammaTable[v] == v);
  }
}

void CheckSettings() {
  FUZZ_CHECK(InRange(OperationMode, 0, 2));
  if (OperationMode != 1) {
    FUZZ_CHECK(InRange(ReferenceDate.Year, 1990, 2099));
    FUZZ_CHECK(InRange(ReferenceDate.Month, 1, 12));
    FUZZ_CHECK(InRange(ReferenceDate.Day, 1, 31));
    FUZZ_CHECK(InRange(ReferenceTime.Hour, 0, 23));
    FUZZ_CHECK(InRange(ReferenceTime.Minute, 0, 59));
    FUZZ_CHECK(InRange(ReferenceTime.Second, 0, 59));
  }
  if (OperationMode == 2) {
    FUZZ_CHECK(InHalfOpen(DriftCorrection[0], 0.0F, 360.0F));
    FUZZ_CHECK(InRange(DriftCorrection[1], -90.0F, 90.0F));
    FUZZ_CHECK(InRange(DriftCorrection[2], 0.0F, 30.0F));
  }
  // After the defaults: the noise level clamped, the diameters and the gamma
  // from the file or their standard values.
  FUZZ_CHECK(InRange(NoiseLevel, 5.0F, 40.0F));
  FUZZ_CHECK(InRange(MaxStarDiameter, 2.0F, 10.0F));
  FUZZ_CHECK(InRange(MinStarDiameter, 1.0F, 5.0F));
  FUZZ_CHECK(InRange(VideoBrightness, 0, 255));
  FUZZ_CHECK(InRange(VideoContrast, 0, 255));
  FUZZ_CHECK(InRange(GammaCorrection, 0.4F, 2.0F));
}

void CheckRecord(const PlateSolution& record) {
  FUZZ_CHECK(record.SiteCode >= 0);
  FUZZ_CHECK(record.Longitude > -180.0F && record.Longitude <= 180.0F);
  FUZZ_CHECK(InRange(record.Latitude, -90.0F, 90.0F));
  FUZZ_CHECK(InRange(record.Altitude, 0, 5000));
  FUZZ_CHECK(InHalfOpen(record.CenterOfPlateX, 0.0F, kWidth));
  FUZZ_CHECK(InHalfOpen(record.CenterOfPlateY, 0.0F, kHeight));

  const std::int32_t n = record.NumOfRefStars;
  FUZZ_CHECK(InRange(n, 4, MaxRefStars));
  const int order = record.OrderOfPlateConstants;
  FUZZ_CHECK(InRange(order, 1, 3));
  if (n < 11) FUZZ_CHECK(order <= 2);
  if (n < 7) FUZZ_CHECK(order == 1);
  FUZZ_CHECK(record.NumOfPlateConstants == (order * (order + 3) + 2) / 2);
  FUZZ_CHECK(record.PlateConstants != nullptr);

  int measured = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const RefStar& star = record.RefStars[i];
    FUZZ_CHECK(InRange(star.Magnitude, -5.0F, 12.0F));
    FUZZ_CHECK(InRange(star.ColorIndex, -2.0F, 5.0F));
    FUZZ_CHECK(star.PixelSum >= 0);
    FUZZ_CHECK(InHalfOpen(star.Ra, 0.0F, 24.0F));
    FUZZ_CHECK(InRange(star.De, -90.0F, 90.0F));
    FUZZ_CHECK(InHalfOpen(star.X, 0.0F, kWidth));
    FUZZ_CHECK(InHalfOpen(star.Y, 0.0F, kHeight));
    if (star.PixelSum > 0) ++measured;
    // A residual is an angle: not negative (NaN for a degenerate fit).
    FUZZ_CHECK(!(OcResiduals[i] < 0.0F));
  }
  // The photometric fit needs five magnitude bins with measured stars.
  FUZZ_CHECK(measured >= 5);
}

// The results of a fit that a refit of the same record must repeat.
struct Fit {
  std::vector<double> constants;
  float centerRa, centerDe;
  std::vector<float> residuals;
};

Fit FitOf(const PlateSolution& record) {
  Fit fit{{}, record.CenterRa, record.CenterDe, {}};
  for (int k = 1; k <= record.NumOfPlateConstants; ++k) {
    fit.constants.push_back(record.PlateConstants[k][1]);
    fit.constants.push_back(record.PlateConstants[k][2]);
  }
  fit.residuals.assign(OcResiduals, OcResiduals + record.NumOfRefStars);
  return fit;
}

// Bit for bit, so that NaN equals NaN.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

bool SameFit(const Fit& a, const Fit& b) {
  return SameBits(a.constants, b.constants) && SameBits(a.residuals, b.residuals) &&
         std::memcmp(&a.centerRa, &b.centerRa, sizeof(float)) == 0 &&
         std::memcmp(&a.centerDe, &b.centerDe, sizeof(float)) == 0;
}

void Refit(Fixture& fixture) {
  PlateSolution& record = *fixture.record;
  const Fit read = FitOf(record);
  const std::int32_t n = record.NumOfRefStars;
  const std::vector<RefStar> stars(record.RefStars, record.RefStars + n);
  const std::int32_t mode = OperationMode;
  std::fill_n(fixture.image.get(), kWidth * kHeight, std::uint8_t{0x5A});

  int status = 0;
  int refitted = 0;
  const bool returned =
      ReturnsBeforeProgramEnd([&] { refitted = InitRefStars(&record, fixture.image.get(), 2); }, &status);
  // The reading call made the same fits and none was singular.
  FUZZ_CHECK(returned);
  FUZZ_CHECK(refitted == 1);
  FUZZ_CHECK(OperationMode == mode);
  FUZZ_CHECK(record.NumOfRefStars == n);
  FUZZ_CHECK(std::memcmp(stars.data(), record.RefStars, stars.size() * sizeof(RefStar)) == 0);
  FUZZ_CHECK(SameFit(read, FitOf(record)));
  // The image was cleared and holds grid marks only.
  FUZZ_CHECK(IsBlackAndWhite(fixture.image.get(), kWidth * kHeight));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& fixture = TheFixture();
  WriteInputFile(fixture.file, data, size);

  // As the tool prepares a reading call.
  ResetSharedSettings();
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  OperationMode = 0;
  EveningDateFlag = 0;
  std::snprintf(RefStarFileName, sizeof RefStarFileName, "%s", fixture.file.c_str());
  ClearRecord(fixture.record);

  int status = 0;
  int read = 0;
  if (!ReturnsBeforeProgramEnd([&] { read = InitRefStars(fixture.record, nullptr, -2); }, &status)) {
    CheckProgramEnd(status);
  } else if (read == 0) {
    FUZZ_CHECK(std::strstr(MessageBuffer, "ERROR: ") != nullptr);
  } else {
    FUZZ_CHECK(read == 1);
    CheckSettings();
    CheckStandardValues(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRecord(*fixture.record);
    Refit(fixture);
  }
  FreePlateConstants(fixture.record);
  return 0;
}
