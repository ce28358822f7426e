#include "calibration/refstar_file/refstars.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "calibration/refstar_file/astrometric_calibration.h"
#include "calibration/refstar_file/calibration_grid.h"
#include "calibration/refstar_file/photometric_calibration.h"
#include "calibration/refstar_file/refstar_tokens.h"
#include "common/globals.h"
#include "tool/console/messages.h"

float* OcResiduals = nullptr;
AllocationHook InitRefStarsAllocate = std::malloc;

namespace {

// Longest value token of the site code and of a star's pixel sum.
constexpr std::size_t kSiteCodeLength = 27;
constexpr std::size_t kPixelSumLength = 19;

// Module state beside OcResiduals: the regression arrays of the
// photometric fits (x and y of each point), allocated with it.
struct RefStarsState {
  float* regressionX = nullptr;
  float* regressionY = nullptr;
};
RefStarsState state;

// On the first call, or after a failed one: the three work arrays.
bool AllocateWorkArrays() {
  if (OcResiduals != nullptr) return true;
  constexpr std::size_t kBytes = sizeof(float) * static_cast<std::size_t>(MaxRefStars);
  auto* residuals = static_cast<float*>(InitRefStarsAllocate(kBytes));
  auto* x = static_cast<float*>(InitRefStarsAllocate(kBytes));
  auto* y = static_cast<float*>(InitRefStarsAllocate(kBytes));
  if (residuals == nullptr || x == nullptr || y == nullptr) {
    std::free(residuals);
    std::free(x);
    std::free(y);
    return false;
  }
  state.regressionX = x;
  state.regressionY = y;
  OcResiduals = residuals;
  return true;
}

// The value clamped to the range of the field it is stored in; range tests
// are made on the full value.
template <typename Field>
Field Narrow(std::int64_t value) {
  if (value < std::numeric_limits<Field>::min()) return std::numeric_limits<Field>::min();
  if (value > std::numeric_limits<Field>::max()) return std::numeric_limits<Field>::max();
  return static_cast<Field>(value);
}

// Tests that fail for NaN.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool InRange(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; }
bool InHalfOpen(float v, float lo, float hiExcluded) { return v >= lo && v < hiExcluded; }

// Reads a keyword token; true when it is `expected`.
bool ReadKeyword(TokenReader* in, std::string_view expected) {
  std::string_view word;
  return ReadWord(in, MaxTokenLength, &word) == TokenStatus::Ok && word == expected;
}

// Reads a real into `field`; false, with the field unchanged, when the
// token is missing, too long or not a number.
bool ReadRealInto(TokenReader* in, float* field) {
  float value = 0.0F;
  if (ReadReal(in, &value) != TokenStatus::Ok) return false;
  *field = value;
  return true;
}

// Reads an integer with base prefix into `value` and stores it in `field`.
template <typename Field>
bool ReadIntegerInto(TokenReader* in, Field* field, std::int64_t* value) {
  if (ReadPrefixedInteger(in, value) != TokenStatus::Ok) return false;
  *field = Narrow<Field>(*value);
  return true;
}

// Reads a whole token as a decimal integer.
bool ReadDecimalInto(TokenReader* in, std::size_t limit, std::int32_t* field, std::int64_t* value) {
  std::string_view token;
  if (ReadWord(in, limit, &token) != TokenStatus::Ok || !ParseDecimalInteger(token, value)) return false;
  *field = Narrow<std::int32_t>(*value);
  return true;
}

// The detection group: the optional noise level and star diameters, closed
// by the video brightness.  Returns the short text of a failure or nullptr.
const char* ReadDetectionGroup(TokenReader* in) {
  NoiseLevel = -1.0F;
  MaxStarDiameter = -1.0F;
  MinStarDiameter = -1.0F;
  VideoBrightness = -1;
  for (;;) {
    std::string_view word;
    if (ReadWord(in, MaxTokenLength, &word) != TokenStatus::Ok) return "Invalid video brightness!";
    if (word == "NoiseLevel") {
      if (!ReadRealInto(in, &NoiseLevel) || !InRange(NoiseLevel, 1.0F, 50.0F)) return "Invalid noise level!";
    } else if (word == "MaxStarDiameter") {
      if (!ReadRealInto(in, &MaxStarDiameter) || !InRange(MaxStarDiameter, 2.0F, 10.0F)) {
        return "Invalid maximum star diameter!";
      }
    } else if (word == "MinStarDiameter") {
      if (!ReadRealInto(in, &MinStarDiameter) || !InRange(MinStarDiameter, 1.0F, 5.0F)) {
        return "Invalid minimum star diameter!";
      }
    } else if (word == "VideoBrightness") {
      std::int64_t brightness = 0;
      if (!ReadDecimalInto(in, MaxTokenLength, &VideoBrightness, &brightness) ||
          !InRange(brightness, 0, 255)) {
        return "Invalid video brightness!";
      }
      return nullptr;
    } else {
      return "Invalid video brightness!";
    }
  }
}

// The header items below are read in their order; every value is stored as
// it is read.  Each reader returns the short text of its item's failure, or
// nullptr.  A missing, over-long or non-numeric value fails its own item.

// SiteCode: a decimal integer of up to 27 characters, at least 0.
const char* ReadSiteCode(TokenReader* in, PlateSolution* record) {
  const bool key = ReadKeyword(in, "SiteCode");
  std::int64_t code = 0;
  const bool value = ReadDecimalInto(in, kSiteCodeLength, &record->SiteCode, &code);
  if (!key || !value || !InRange(code, 0, std::numeric_limits<std::int32_t>::max())) {
    return "Invalid site code!";
  }
  return nullptr;
}

// Longitude and Latitude, degrees; Altitude, metres.
const char* ReadCoordinates(TokenReader* in, PlateSolution* record) {
  const bool key1 = ReadKeyword(in, "Longitude");
  const bool value1 = ReadRealInto(in, &record->Longitude);
  const bool key2 = ReadKeyword(in, "Latitude");
  const bool value2 = ReadRealInto(in, &record->Latitude);
  const bool key3 = ReadKeyword(in, "Altitude");
  std::int64_t altitude = 0;
  const bool value3 = ReadIntegerInto(in, &record->Altitude, &altitude);
  if (!key1 || !value1 || !key2 || !value2 || !key3 || !value3 ||
      !(record->Longitude > -180.0F && record->Longitude <= 180.0F) ||
      !InRange(record->Latitude, -90.0F, 90.0F) || !InRange(altitude, 0, 5000)) {
    return "Invalid geographic coordinates!";
  }
  return nullptr;
}

// OperationMode: unguided, guided or drifting (0, 1, 2).
const char* ReadOperationMode(TokenReader* in) {
  const bool key = ReadKeyword(in, "OperationMode");
  std::string_view word;
  int mode = -1;
  if (ReadWord(in, MaxTokenLength, &word) == TokenStatus::Ok) {
    if (word == "unguided") mode = 0;
    if (word == "guided") mode = 1;
    if (word == "drifting") mode = 2;
  }
  if (!key || mode < 0) return "Invalid operation mode!";
  OperationMode = mode;
  return nullptr;
}

// ReferenceDate (year month day) and ReferenceTime (hour minute second).
const char* ReadReferenceInstant(TokenReader* in) {
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool dateKey = ReadKeyword(in, "ReferenceDate");
  const bool yearRead = ReadIntegerInto(in, &ReferenceDate.Year, &year);
  const bool monthRead = ReadIntegerInto(in, &ReferenceDate.Month, &month);
  const bool dayRead = ReadIntegerInto(in, &ReferenceDate.Day, &day);
  const bool timeKey = ReadKeyword(in, "ReferenceTime");
  const bool hourRead = ReadIntegerInto(in, &ReferenceTime.Hour, &hour);
  const bool minuteRead = ReadIntegerInto(in, &ReferenceTime.Minute, &minute);
  const bool secondRead = ReadIntegerInto(in, &ReferenceTime.Second, &second);
  if (!dateKey || !yearRead || !monthRead || !dayRead || !timeKey || !hourRead || !minuteRead ||
      !secondRead || !InRange(year, 1990, 2099) || !InRange(month, 1, 12) || !InRange(day, 1, 31) ||
      !InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59)) {
    return "Invalid reference date or time!";
  }
  return nullptr;
}

// DriftCorrection: the drift frame's a, degrees [0, 360), b, degrees [-90, 90], and
// its drift rate c, 0 to 30.
const char* ReadDriftCorrection(TokenReader* in) {
  const bool key = ReadKeyword(in, "DriftCorrection");
  const bool read0 = ReadRealInto(in, &DriftCorrection[0]);
  const bool read1 = ReadRealInto(in, &DriftCorrection[1]);
  const bool read2 = ReadRealInto(in, &DriftCorrection[2]);
  if (!key || !read0 || !read1 || !read2 || !InHalfOpen(DriftCorrection[0], 0.0F, 360.0F) ||
      !InRange(DriftCorrection[1], -90.0F, 90.0F) || !InRange(DriftCorrection[2], 0.0F, 30.0F)) {
    return "Invalid drift correction parameters!";
  }
  return nullptr;
}

// VideoContrast: 0 to 255.
const char* ReadVideoContrast(TokenReader* in) {
  const bool key = ReadKeyword(in, "VideoContrast");
  std::int64_t contrast = 0;
  const bool value = ReadIntegerInto(in, &VideoContrast, &contrast);
  if (!key || !value || !InRange(contrast, 0, 255)) return "Invalid video contrast!";
  return nullptr;
}

// The optional GammaCorrection (1.0 without it, and *gammaAbsent set), then
// CenterOfPlate, pixels within the frame.
const char* ReadGammaAndCentre(TokenReader* in, PlateSolution* record, bool* gammaAbsent) {
  // Without the gamma item this keyword is already the plate centre's.
  std::string_view word;
  const bool keyRead = ReadWord(in, MaxTokenLength, &word) == TokenStatus::Ok;
  bool centerKey = false;
  if (keyRead && word == "GammaCorrection") {
    if (!ReadRealInto(in, &GammaCorrection) || !InRange(GammaCorrection, 0.4F, 2.0F)) {
      return "Invalid gamma correction!";
    }
    centerKey = ReadKeyword(in, "CenterOfPlate");
  } else {
    GammaCorrection = 1.0F;
    *gammaAbsent = true;
    centerKey = keyRead && word == "CenterOfPlate";
  }
  const bool xRead = ReadRealInto(in, &record->CenterOfPlateX);
  const bool yRead = ReadRealInto(in, &record->CenterOfPlateY);
  if (!centerKey || !xRead || !yRead ||
      !InHalfOpen(record->CenterOfPlateX, 0.0F, static_cast<float>(ImageWidth)) ||
      !InHalfOpen(record->CenterOfPlateY, 0.0F, static_cast<float>(ImageHeight))) {
    return "Invalid center of plate!";
  }
  return nullptr;
}

// OrderOfPlateConstants: 1 to 3.
const char* ReadPlateOrder(TokenReader* in, PlateSolution* record) {
  const bool key = ReadKeyword(in, "OrderOfPlateConstants");
  std::int64_t order = 0;
  const bool value = ReadIntegerInto(in, &record->OrderOfPlateConstants, &order);
  if (!key || !value || !InRange(order, 1, 3)) return "Invalid order of plate constants!";
  return nullptr;
}

// NumOfRefStars: 4 to MaxRefStars, or -1 for as many as the list holds.
const char* ReadStarCount(TokenReader* in, PlateSolution* record) {
  const bool key = ReadKeyword(in, "NumOfRefStars");
  std::int64_t count = 0;
  const bool value = ReadIntegerInto(in, &record->NumOfRefStars, &count);
  if (!key || !value || !(count == -1 || InRange(count, 4, MaxRefStars))) {
    return "Invalid number of reference stars!";
  }
  return nullptr;
}

// Reads and tests the header items in their order.  Returns the short text
// of the first failing item, or nullptr.
const char* ReadHeader(TokenReader* in, PlateSolution* record, bool* gammaAbsent) {
  if (const char* failure = ReadSiteCode(in, record)) return failure;
  if (const char* failure = ReadCoordinates(in, record)) return failure;
  if (const char* failure = ReadOperationMode(in)) return failure;
  if (OperationMode != 1) {
    if (const char* failure = ReadReferenceInstant(in)) return failure;
  }
  if (OperationMode == 2) {
    if (const char* failure = ReadDriftCorrection(in)) return failure;
  }
  if (const char* failure = ReadDetectionGroup(in)) return failure;
  if (const char* failure = ReadVideoContrast(in)) return failure;
  if (const char* failure = ReadGammaAndCentre(in, record, gammaAbsent)) return failure;
  if (const char* failure = ReadPlateOrder(in, record)) return failure;
  return ReadStarCount(in, record);
}

// Reads one star entry into `star`; returns true when it is complete and
// valid.  Every field is read, so that the list keeps its pace.
bool ReadStarEntry(TokenReader* in, std::string_view name, RefStar* star) {
  const bool named = name.starts_with("RefStar");
  *star = RefStar{};
  const bool magnitudeRead = ReadRealInto(in, &star->Magnitude);
  const bool colorRead = ReadRealInto(in, &star->ColorIndex);
  std::string_view token;
  std::int64_t pixelSum = 0;
  bool pixelSumRead = ReadWord(in, kPixelSumLength, &token) == TokenStatus::Ok;
  if (pixelSumRead && token != "---") pixelSumRead = ParseDecimalInteger(token, &pixelSum);
  star->PixelSum = Narrow<std::int32_t>(pixelSum);
  const bool raRead = ReadRealInto(in, &star->Ra);
  const bool deRead = ReadRealInto(in, &star->De);
  const bool xRead = ReadRealInto(in, &star->X);
  const bool yRead = ReadRealInto(in, &star->Y);
  return named && magnitudeRead && colorRead && pixelSumRead && raRead && deRead && xRead && yRead &&
         InRange(pixelSum, 0, std::numeric_limits<std::int32_t>::max()) &&
         InRange(star->Magnitude, -5.0F, 12.0F) && InRange(star->ColorIndex, -2.0F, 5.0F) &&
         InHalfOpen(star->Ra, 0.0F, 24.0F) && InRange(star->De, -90.0F, 90.0F) &&
         InHalfOpen(star->X, 0.0F, static_cast<float>(ImageWidth)) &&
         InHalfOpen(star->Y, 0.0F, static_cast<float>(ImageHeight));
}

// Reads the star entries: NumOfRefStars of them, or with -1 as many as
// there are (at most MaxRefStars).  Returns true when all are valid; after
// the first invalid entry the rest are read but not tested.
bool ReadStarList(TokenReader* in, PlateSolution* record) {
  const bool runToEnd = record->NumOfRefStars == -1;
  if (runToEnd) record->NumOfRefStars = MaxRefStars;
  bool valid = true;
  for (std::int32_t i = 0; i < record->NumOfRefStars; ++i) {
    std::string_view name;
    const TokenStatus status = ReadWord(in, MaxTokenLength, &name);
    if (runToEnd && status == TokenStatus::End) {
      record->NumOfRefStars = i;
      break;
    }
    if (status != TokenStatus::Ok) name = {};
    const bool entryValid = ReadStarEntry(in, name, &record->RefStars[i]);
    valid = valid && status == TokenStatus::Ok && entryValid;
  }
  return valid;
}

// Reads and validates the file named by RefStarFileName into the record and
// the settings.  Returns false after printing the error.
bool ReadRefStarFile(PlateSolution* record, bool* gammaAbsent) {
  ReportMessage("Reading reference star positions ... ");
  std::FILE* file = std::fopen(RefStarFileName, "rb");
  if (file == nullptr) {
    ReportMessage("\nERROR: Could not open reference star file '%s' for read!\n", RefStarFileName);
    return false;
  }
  TokenReader in;
  StartTokens(&in, file);
  const char* failure = ReadHeader(&in, record, gammaAbsent);
  const bool valid = failure == nullptr && ReadStarList(&in, record);
  // A file that opens but cannot be read (a directory, an input/output
  // error) looks empty or cut short to the tokens.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    ReportMessage("\nERROR: Could not open reference star file '%s' for read!\n", RefStarFileName);
    return false;
  }
  if (failure != nullptr) {
    ReportMessage("\nERROR: The reference star file '%s' is corrupt.\n       %s\n", RefStarFileName, failure);
    return false;
  }
  if (!valid) {
    ReportMessage("\nERROR: The reference star file '%s' contains invalid entries!\n", RefStarFileName);
    return false;
  }
  return true;
}

// Standard values of the detection settings that the file left out.
void ApplyDefaults(bool gammaAbsent) {
  if (NoiseLevel == -1.0F) {
    ReportMessage("WARNING: NoiseLevel not defined! Use standard value 10.\n");
    NoiseLevel = 10.0F;
  } else if (NoiseLevel < 5.0F) {
    NoiseLevel = 5.0F;
  } else if (NoiseLevel > 40.0F) {
    NoiseLevel = 40.0F;
  }
  if (MaxStarDiameter == -1.0F) {
    ReportMessage("WARNING: MaxStarDiameter not defined! Use standard value 5.\n");
    MaxStarDiameter = 5.0F;
  }
  if (MinStarDiameter == -1.0F) {
    ReportMessage("WARNING: MinStarDiameter not defined! Use standard value 1.\n");
    MinStarDiameter = 1.0F;
  }
  if (gammaAbsent) ReportMessage("WARNING: Gamma correction not defined! Use standard value 1.0.\n");
}

// Few stars cannot carry the higher orders.
void CapOrder(PlateSolution* record) {
  if (record->NumOfRefStars < 11 && record->OrderOfPlateConstants > 2) record->OrderOfPlateConstants = 2;
  if (record->NumOfRefStars < 7 && record->OrderOfPlateConstants > 1) record->OrderOfPlateConstants = 1;
}

}  // namespace

int InitRefStars(PlateSolution* record, std::uint8_t* image, int mode) {
  if (!AllocateWorkArrays()) {
    ReportMessage("\nERROR: Could not allocate memory in InitRefStars.\n");
    return 0;
  }

  float faintTenth = 0.0F;
  if (mode < 1) {
    bool gammaAbsent = false;
    if (!ReadRefStarFile(record, &gammaAbsent)) return 0;
    if (CalibratePhotometry(record, state.regressionX, state.regressionY, &faintTenth) == 0) return 0;
    ReportMessage("ok!\n");
    ApplyDefaults(gammaAbsent);
    ReportMessage("Computing plate constants ... ok!\n\n");
    CapOrder(record);
  } else if (record->OrderOfPlateConstants < 1 || record->OrderOfPlateConstants > 3 ||
             record->NumOfRefStars < 0 || record->NumOfRefStars > MaxRefStars) {
    // A refit needs a record that a reading call filled.
    ReportMessage("\nERROR: No calibrated reference stars to refit in InitRefStars.\n");
    return 0;
  }
  if (!ReallocatePlateConstants(record)) {
    ReportMessage("\nERROR: Could not allocate memory in InitRefStars.\n");
    return 0;
  }

  const std::int32_t fileMode = OperationMode;
  FitAtPlateCentre(record, OcResiduals);
  if (mode < 1) {
    ComputeReportFields(record);
    PrintReportHead(record, fileMode);
  }
  ComputeFieldSizeDeg(record);
  const float previousOcRms = OcRms;
  const ResidualTotals totals = ResidualStatistics(record, OcResiduals, mode);
  if (mode != 1 && mode >= 0 && image != nullptr) {
    DrawCalibrationGrid(record, image, mode == 0 ? OcRms : previousOcRms, OcResiduals);
  }
  if (mode <= 0) PrintReportTail(record, totals, faintTenth);
  OperationMode = fileMode;
  return 1;
}

void ResetRefStars() {
  std::free(OcResiduals);
  std::free(state.regressionX);
  std::free(state.regressionY);
  OcResiduals = nullptr;
  state = RefStarsState{};
  InitRefStarsAllocate = std::malloc;
}
