// The meteor shower list on arbitrary files: ReadShowerList on a date and at
// a site that the input chooses.
//
// Input: five bytes of settings (see SettingsOf), then the list
// "zelvar.shw".  The date's day and month may make no valid date.
//
// Checked: a call returns 0 or 1.  For a date that is no valid date (month
// outside 1 to 12, a day beyond the month; 29 February counts in every
// year) it returns 0 with the count and SiderealTime0h unchanged.  Otherwise
// SiderealTime0h lies in [0, 24) h, the count in 0 to MaxShowerEntries, the
// entries from the count on are untouched, and each kept entry has a code of
// exactly three characters that no other kept entry has, a name of 1 to 19
// characters, every field within its documented range, and stands for a
// data line of the file: the kept entries' codes and names are the first
// two words of data lines in file order (the name cut to 19 characters).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/shower_entry.h"
#include "common/globals.h"
#include "common/units.h"
#include "ephemeris/shower_list.h"
#include "support/fuzz_support.h"
#include "support/plate_support.h"

namespace {

constexpr std::size_t kSettingsBytes = 5;
constexpr int kUntouchedCount = -7;
// Byte pattern of the list before the call.
constexpr unsigned char kUntouchedByte = 0xA5;
constexpr std::uint32_t kUntouchedSiderealBits = 0x7FC0DEAD;  // a NaN with a payload

struct Settings {
  int year, month, day;  // byte 0: bits 4-5 the year, bits 0-3 the month (0 to 15); byte 1 bits 0-4 the day
  int eveningFlag;       // byte 1 bits 5-6: 0, 1, NotSet, 1
  int hour, minute;      // byte 2: hour (bits 3-7, modulo 24), minute 8 x (bits 0-2)
  float latitude;        // byte 3: -90 to 90 degrees in 255 steps
  float longitude;       // byte 4: -180 to 180 degrees in 255 steps
};

Settings SettingsOf(const std::uint8_t* data) {
  // 1900 and 2100 are leap years here (every fourth year is).
  constexpr int kYears[4] = {2021, 2024, 1900, 2023};
  constexpr int kFlags[4] = {0, 1, NotSet, 1};
  Settings s{};
  s.year = kYears[(data[0] >> 4) & 3];
  s.month = data[0] & 15;
  s.day = data[1] & 31;
  s.eveningFlag = kFlags[(data[1] >> 5) & 3];
  s.hour = (data[2] >> 3) % 24;
  s.minute = 8 * (data[2] & 7);
  s.latitude = -90.0F + 180.0F * static_cast<float>(data[3]) / 255.0F;
  s.longitude = -180.0F + 360.0F * static_cast<float>(data[4]) / 255.0F;
  return s;
}

bool IsValidDate(int year, int month, int day) {
  constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  (void)year;  // 29 February is a date of every year
  return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month];
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first two words of every line that is neither a comment nor blank, in
// file order; the second may be empty.  Lines end at a line feed and are cut
// at a zero byte.
std::vector<std::pair<std::string, std::string>> DataLineWords(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    line = line.substr(0, line.find('\0'));
    start = end + 1;
    if (!line.empty() && line[0] == '!') continue;
    std::string words[2];
    std::size_t i = 0;
    for (std::string& word : words) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      while (i < line.size() && !IsBlank(line[i])) word.push_back(line[i++]);
    }
    if (!words[0].empty()) lines.emplace_back(words[0], words[1]);
  }
  return lines;
}

bool InHours(float t) { return t >= 0.0F && t < 24.0F; }

void CheckEntry(const ShowerEntry& e) {
  FUZZ_CHECK(std::memchr(e.Code, '\0', sizeof e.Code) == e.Code + 3);
  const std::size_t nameLength = strnlen(e.Name, sizeof e.Name);
  FUZZ_CHECK(nameLength >= 1 && nameLength <= 19);
  FUZZ_CHECK(e.RadiantRa >= 0.0F && e.RadiantRa < static_cast<float>(TwoPi));
  FUZZ_CHECK(std::fabs(e.RadiantDe) <= static_cast<float>(Pi / 2.0));
  FUZZ_CHECK(e.RadiantDiameter >= 0 && e.RadiantDiameter <= 20);
  FUZZ_CHECK(e.Velocity >= 12 && e.Velocity <= 72);
  FUZZ_CHECK(e.VelocityRange == 0);
  FUZZ_CHECK(e.PopulationIndex >= 1.5F && e.PopulationIndex <= 4.0F);
  FUZZ_CHECK(InHours(e.CulminationTime));
  FUZZ_CHECK((e.RiseTime == 0.0F && e.SetTime == 24.0F) || (InHours(e.RiseTime) && InHours(e.SetTime)));
  // Zenith attraction lifts a radiant, but never beyond the zenith.
  FUZZ_CHECK(e.CulminationAltitude > 0.0F && e.CulminationAltitude <= 90.0F);
}

void CheckKeptEntries(const ShowerEntry* list, int count, std::string_view text) {
  const auto lines = DataLineWords(text);
  std::size_t next = 0;
  for (int k = 0; k < count; ++k) {
    const ShowerEntry& e = list[k];
    CheckEntry(e);
    for (int j = 0; j < k; ++j) FUZZ_CHECK(std::strcmp(list[j].Code, e.Code) != 0);
    while (next < lines.size() &&
           !(lines[next].first == e.Code && lines[next].second.substr(0, 19) == e.Name)) {
      ++next;
    }
    FUZZ_CHECK(next < lines.size());
    ++next;
  }
}

struct Fixture {
  PlatePtr plate = NewClearedPlate();
  // Exactly the caller's MaxShowerEntries records, so that a write past
  // them is caught.
  std::unique_ptr<ShowerEntry[]> list = std::make_unique<ShowerEntry[]>(MaxShowerEntries);
  std::string file = ScratchDirectory() + "/" + ShowerListFileName;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

float UntouchedSidereal() {
  float value = 0.0F;
  std::memcpy(&value, &kUntouchedSiderealBits, sizeof value);
  return value;
}

bool IsUntouchedSidereal(float value) {
  return std::memcmp(&value, &kUntouchedSiderealBits, sizeof value) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  FUZZ_CHECK(TheFixture().plate != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingsBytes) return 0;
  Fixture& fixture = TheFixture();
  const Settings settings = SettingsOf(data);
  WriteInputFile(fixture.file, data + kSettingsBytes, size - kSettingsBytes);

  ResetSharedSettings();
  std::snprintf(DataDirectory, sizeof DataDirectory, "%s", ScratchDirectory().c_str());
  ObservationDate = {settings.day, settings.month, settings.year};
  ObservationTime = {settings.hour, settings.minute, 0.0F};
  EveningDateFlag = settings.eveningFlag;
  PlateSolution& plate = *fixture.plate;
  plate.Latitude = settings.latitude;
  plate.Longitude = settings.longitude;
  plate.SiderealTime0h = UntouchedSidereal();
  std::memset(static_cast<void*>(fixture.list.get()), kUntouchedByte, sizeof(ShowerEntry) * MaxShowerEntries);

  int count = kUntouchedCount;
  const int result = ReadShowerList(fixture.list.get(), &count, &plate);
  FUZZ_CHECK(result == 0 || result == 1);

  if (!IsValidDate(settings.year, settings.month, settings.day)) {
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(count == kUntouchedCount);
    FUZZ_CHECK(IsUntouchedSidereal(plate.SiderealTime0h));
  } else {
    FUZZ_CHECK(InHours(plate.SiderealTime0h));
    FUZZ_CHECK(count >= 0 && count <= MaxShowerEntries);
    const auto* bytes = reinterpret_cast<const unsigned char*>(fixture.list.get() + count);
    const std::size_t rest = sizeof(ShowerEntry) * static_cast<std::size_t>(MaxShowerEntries - count);
    FUZZ_CHECK(std::all_of(bytes, bytes + rest, [](unsigned char b) { return b == kUntouchedByte; }));
    CheckKeptEntries(
        fixture.list.get(), count,
        std::string_view(reinterpret_cast<const char*>(data + kSettingsBytes), size - kSettingsBytes));
  }
  ResetSharedSettings();
  return 0;
}
