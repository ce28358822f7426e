// The shared settings' values at program start, written down here from
// their documentation (the table of shared settings, the observing-night
// report's SolarLimitTime), not from the list in globals.cpp that makes
// both the definitions and ResetSharedSettings: a wrong start value in that
// list shows here at program start and again after every reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "support/program_state.h"

namespace {

// A setting's value as text: integers in decimal, reals to their last bit
// (%.9g for floats, %.17g for doubles), the fields of a date or time in
// their order in the struct, a character buffer as its quoted text.
std::string Text(std::int32_t v) { return std::to_string(v); }

std::string Text(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string Text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string Text(const DayMonthYear& v) { return Text(v.Day) + " " + Text(v.Month) + " " + Text(v.Year); }
std::string Text(const YearMonthDay& v) { return Text(v.Year) + " " + Text(v.Month) + " " + Text(v.Day); }
std::string Text(const TimeOfDay& v) { return Text(v.Hour) + " " + Text(v.Minute) + " " + Text(v.Second); }
std::string Text(const WholeTimeOfDay& v) {
  return Text(v.Hour) + " " + Text(v.Minute) + " " + Text(v.Second);
}
std::string Text(const HourMinute& v) { return Text(v.Hour) + " " + Text(v.Minute); }

std::string Text(const char (&v)[TextBufferSize]) { return "\"" + std::string(v, strnlen(v, sizeof v)) + "\""; }

std::string Text(const float (&v)[3]) { return Text(v[0]) + " " + Text(v[1]) + " " + Text(v[2]); }

// "all 0", or the first entry that is not.
std::string Text(const std::int32_t (&v)[256]) {
  for (int i = 0; i < 256; ++i) {
    if (v[i] != 0) return "entry " + std::to_string(i) + " is " + Text(v[i]);
  }
  return "all 0";
}

struct StartValue {
  const char* name;
  std::string (*now)();  // the setting's value as text
  void* address;         // the setting itself, to be overwritten by the tests
  std::size_t size;
  const char* start;     // its value at program start
};

#define START_VALUE(setting, start) \
  StartValue { #setting, [] { return Text(setting); }, &(setting), sizeof(setting), start }

// NotSet is -999.  Dates and times list their fields in the order of their
// struct: ObservationDate day, month, year; ReferenceDate year, month, day.
const std::vector<StartValue> kStartValues = {
    START_VALUE(OperationMode, "-999"),
    START_VALUE(FieldSizeDeg, "-999"),
    START_VALUE(PalMode, "-999"),
    START_VALUE(EveningDateFlag, "-999"),
    START_VALUE(PathAngleMarginDeg, "-999"),
    START_VALUE(RadiantMarginDeg, "-999"),
    START_VALUE(ObservationDate, "-999 -999 -999"),
    START_VALUE(ObservationTime, "0 0 0"),
    START_VALUE(ObservationDuration, "0"),
    START_VALUE(ReferenceDate, "-999 -999 -999"),
    START_VALUE(ReferenceTime, "-999 -999 -999"),
    START_VALUE(RecognitionRestartTime, "-999 -999 -999"),
    START_VALUE(RecognitionEndTime, "-999 -999 -999"),
    START_VALUE(RestartTimeCheck, "-999"),
    START_VALUE(MinMoonDistance, "-999"),
    START_VALUE(SolarAltitudeMode, "-999"),
    START_VALUE(SunAltitudeLimit, "-999"),
    START_VALUE(SolarLimitTime, "0 0"),
    START_VALUE(ImageWidth, "0"),
    START_VALUE(ImageHeight, "0"),
    START_VALUE(MessageBuffer, "\"\""),
    START_VALUE(RefStarFileName, "\"\""),
    START_VALUE(InputMaskFileName, "\"\""),
    START_VALUE(DataDirectory, "\"\""),
    START_VALUE(VideoBrightness, "128"),
    START_VALUE(VideoContrast, "128"),
    START_VALUE(GammaCorrection, "1"),
    START_VALUE(NoiseLevel, "0"),
    START_VALUE(MinStarDiameter, "0"),
    START_VALUE(MaxStarDiameter, "0"),
    START_VALUE(DriftCorrection, "0 0 0"),
    START_VALUE(GammaTable, "all 0"),
    START_VALUE(OcRms, "0"),
    START_VALUE(SiderealOffset, "0"),
    START_VALUE(NoiseReferenceCount, "0"),
    START_VALUE(LocalScaleMode, "0"),
    START_VALUE(MinPathPoints, "0"),
};

std::vector<std::string> TextsNow() {
  std::vector<std::string> texts;
  for (const StartValue& v : kStartValues) texts.push_back(v.now());
  return texts;
}

// Taken while the static objects of the program are initialised: before
// main, before any test and any reset.
const std::vector<std::string> kAtProgramStart = TextsNow();

// Every byte of every setting 0x5A: a value that no setting starts with.
void OverwriteEverySetting() {
  for (const StartValue& v : kStartValues) std::memset(v.address, 0x5A, v.size);
}

void ExpectStartValues(const std::vector<std::string>& texts, const char* when) {
  ASSERT_EQ(texts.size(), kStartValues.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], kStartValues[i].start) << kStartValues[i].name << " " << when;
  }
}

TEST(StartValues, HoldAtProgramStart) { ExpectStartValues(kAtProgramStart, "at program start"); }

TEST(StartValues, ComeBackWithResetSharedSettings) {
  OverwriteEverySetting();
  ASSERT_NE(TextsNow()[0], kStartValues[0].start);
  ResetSharedSettings();
  ExpectStartValues(TextsNow(), "after ResetSharedSettings");
}

TEST(StartValues, ComeBackWithResetProgramState) {
  OverwriteEverySetting();
  ResetProgramState();
  ExpectStartValues(TextsNow(), "after ResetProgramState");
}

// The table has a row for every setting that globals.h declares, so that a
// new setting cannot go without its start value.
TEST(StartValues, TableNamesEverySettingOfTheHeader) {
  std::ifstream header(std::string(KESTRIX_SOURCE_DIR) + "/src/common/globals.h");
  ASSERT_TRUE(header.is_open());
  static const std::regex kDeclaration(R"(^extern\s+[\w:]+\s+(\w+))");
  std::set<std::string> declared;
  for (std::string line; std::getline(header, line);) {
    std::smatch match;
    if (std::regex_search(line, match, kDeclaration)) declared.insert(match[1]);
  }
  std::set<std::string> listed;
  for (const StartValue& v : kStartValues) listed.insert(v.name);
  EXPECT_EQ(listed, declared);
  EXPECT_EQ(listed.size(), kStartValues.size()) << "a setting is listed twice";
}

}  // namespace
