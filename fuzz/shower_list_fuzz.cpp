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
//
// And a model of which showers are kept, from the list's format written
// down here: every line that the reader took (all of them for the result 1,
// those above the line its error names for 0) is a good line by the format,
// and the kept entries are exactly the good lines, in file order, whose code
// no earlier kept entry has, whose activity window holds the date used (the
// next day for an evening date; both ends belong to the window, which may
// run over the end of the year), whose radiant, moved to that date, culminates
// above the horizon after zenith attraction, and that still find room among
// MaxShowerEntries.  A radiant within a millionth of a degree of the horizon
// ends the model's judgement there.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// Every fourth year is a leap year, 1900 and 2100 too.
bool IsLeapYear(int year) { return year % 4 == 0; }

// Day number within the year of a valid date, 1 for 1 January; 29 February
// of a common year is day 60, as 1 March.
int DayNumber(int year, int month, int day) {
  constexpr int kCommonDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int number = day;
  for (int m = 1; m < month; ++m) number += kCommonDays[m];
  if (IsLeapYear(year) && month > 2) ++number;
  return number;
}

int MonthLength(int year, int month) {
  constexpr int kCommonDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kCommonDays[month];
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> WordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string word;
    while (i < text.size() && !IsBlank(text[i])) word.push_back(text[i++]);
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// A line that is neither a comment nor blank: its number in the file (every
// line counts, from 1) and its words.
struct DataLine {
  int number;
  std::vector<std::string> words;
};

// The data lines in file order.  Lines end at a line feed and are cut at a
// zero byte.
std::vector<DataLine> DataLines(std::string_view text) {
  std::vector<DataLine> lines;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    line = line.substr(0, line.find('\0'));
    start = end + 1;
    ++number;
    if (!line.empty() && line[0] == '!') continue;
    std::vector<std::string> words = WordsOf(line);
    if (!words.empty()) lines.push_back({number, std::move(words)});
  }
  return lines;
}

// A whole word as an integer of C's automatic base (0x hexadecimal, a
// leading 0 octal, else decimal, with an optional sign).
bool WholeInteger(const std::string& word, long* value) {
  if (word.empty() || IsBlank(word[0])) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(word.c_str(), &end, 0);
  return *end == '\0' && errno == 0;
}

bool WholeReal(const std::string& word, float* value) {
  if (word.empty() || IsBlank(word[0])) return false;
  char* end = nullptr;
  *value = std::strtof(word.c_str(), &end);
  return *end == '\0';
}

// month/day: its day number in `year`, or -1 when it is not two integers
// that make a valid date.
int DateWord(std::string word, int year) {
  std::replace(word.begin(), word.end(), '/', ' ');
  const std::vector<std::string> parts = WordsOf(word);
  long month = 0, day = 0;
  if (parts.size() != 2 || !WholeInteger(parts[0], &month) || !WholeInteger(parts[1], &day)) return -1;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  const int m = static_cast<int>(month), d = static_cast<int>(day);
  if (!IsValidDate(year, m, d)) return -1;
  return DayNumber(year, m, d);
}

// One good line of the shower list.
struct Shower {
  std::string code, name;          // the name cut to 19 characters
  int begin, end, maximum;         // day numbers in the year used
  float de, deDrift;               // degrees, degrees per day
  long velocity;                   // km/s
};

// The line as a shower, or false when it is no good line of the format:
// twelve words (more are not read) with a code of three characters, three
// valid dates, and every number within its range.
bool ShowerOf(const std::vector<std::string>& words, int year, Shower* shower) {
  if (words.size() < 12) return false;
  float ra = 0.0F, raDrift = 0.0F, index = 0.0F;
  long diameter = 0;
  shower->code = words[0];
  shower->name = words[1].substr(0, 19);
  shower->begin = DateWord(words[2], year);
  shower->end = DateWord(words[3], year);
  shower->maximum = DateWord(words[4], year);
  const bool dates = shower->begin != -1 && shower->end != -1 && shower->maximum != -1;
  const bool radiant = WholeReal(words[5], &ra) && ra >= 0.0F && ra < 360.0F && WholeReal(words[6], &shower->de) &&
                       shower->de >= -90.0F && shower->de <= 90.0F;
  const bool drift = WholeReal(words[7], &raDrift) && raDrift >= -1.5F && raDrift <= 6.0F &&
                     WholeReal(words[8], &shower->deDrift) && shower->deDrift >= -2.5F && shower->deDrift <= 2.5F;
  const bool diameterGood = WholeInteger(words[9], &diameter) && diameter >= 0 && diameter <= 20;
  const bool velocityGood =
      WholeInteger(words[10], &shower->velocity) && shower->velocity >= 12 && shower->velocity <= 72;
  const bool indexGood = WholeReal(words[11], &index) && index >= 1.5F && index <= 4.0F;
  return shower->code.size() == 3 && dates && radiant && drift && diameterGood && velocityGood && indexGood;
}

// Both ends of the window belong to it; a window whose end comes before its
// begin runs over the end of the year.
bool IsActive(const Shower& shower, int today) {
  if (shower.end < shower.begin) return today >= shower.begin || today <= shower.end;
  return shower.begin <= today && today <= shower.end;
}

// Altitude of the radiant at its culmination, degrees, with zenith
// attraction: the radiant moved from its maximum to today by its daily
// drift (at most half a year either way), folded back over a pole.
double CulminationAltitude(const Shower& shower, int today, double latitude) {
  int days = today - shower.maximum;
  if (days < -180) days += 365;
  if (days > 180) days -= 365;
  double de = shower.de + days * static_cast<double>(shower.deDrift);
  while (de > 90.0 || de < -90.0) de = de > 90.0 ? 180.0 - de : -180.0 - de;
  double h = 90.0 + de - latitude;
  if (h > 90.0) h = 180.0 - h;
  const double v = static_cast<double>(shower.velocity);
  const double k = std::sqrt(v * v - 125.0) / v;
  const double degree = Pi / 180.0;
  const double w = 45.0 - h / 2.0;
  const double lift = w - std::asin(std::clamp(std::sin(w * degree) * k, -1.0, 1.0)) / degree;
  return h + lift;
}

// The line that the error in MessageBuffer names ("... (line %i)!\n").
int LineOfError() {
  const char* at = std::strstr(MessageBuffer, "(line ");
  FUZZ_CHECK(at != nullptr);
  return std::atoi(at + 6);
}

// The date that the list is read for: the observation date, or the next day
// for an evening date after noon.
void DateUsed(const Settings& s, int* year, int* month, int* day) {
  *year = s.year;
  *month = s.month;
  *day = s.day;
  if (s.eveningFlag == 0 || s.hour + s.minute / 60.0 <= 12.0) return;
  if (++*day > MonthLength(*year, *month)) {
    *day = 1;
    if (++*month > 12) {
      *month = 1;
      ++*year;
    }
  }
}

// Checks the kept entries against the model (see the head of this file).
void CheckKeptShowers(const ShowerEntry* list, int count, int result, const Settings& settings, float latitude,
                      std::string_view text) {
  int year = 0, month = 0, day = 0;
  DateUsed(settings, &year, &month, &day);
  const int today = DayNumber(year, month, day);
  const int firstBadLine = result == 1 ? INT32_MAX : LineOfError();

  std::vector<Shower> kept;
  bool judged = true;
  for (const DataLine& line : DataLines(text)) {
    if (line.number >= firstBadLine) break;
    Shower shower{};
    FUZZ_CHECK(ShowerOf(line.words, year, &shower));
    const bool duplicate =
        std::any_of(kept.begin(), kept.end(), [&](const Shower& k) { return k.code == shower.code; });
    if (duplicate || !IsActive(shower, today)) continue;
    const double altitude = CulminationAltitude(shower, today, latitude);
    if (std::fabs(altitude) < 1e-6) {
      judged = false;
      break;
    }
    if (altitude > 0.0 && kept.size() < static_cast<std::size_t>(MaxShowerEntries)) kept.push_back(shower);
  }

  const auto entries = static_cast<std::size_t>(count);
  if (judged) FUZZ_CHECK(entries == kept.size());
  FUZZ_CHECK(entries >= kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    FUZZ_CHECK(kept[k].code == list[k].Code);
    FUZZ_CHECK(kept[k].name == list[k].Name);
  }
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
  const auto lines = DataLines(text);
  std::size_t next = 0;
  for (int k = 0; k < count; ++k) {
    const ShowerEntry& e = list[k];
    CheckEntry(e);
    for (int j = 0; j < k; ++j) FUZZ_CHECK(std::strcmp(list[j].Code, e.Code) != 0);
    const auto standsFor = [&](const DataLine& line) {
      return line.words[0] == e.Code && line.words.size() > 1 && line.words[1].substr(0, 19) == e.Name;
    };
    while (next < lines.size() && !standsFor(lines[next])) ++next;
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
    const std::string_view text(reinterpret_cast<const char*>(data + kSettingsBytes), size - kSettingsBytes);
    CheckKeptEntries(fixture.list.get(), count, text);
    CheckKeptShowers(fixture.list.get(), count, result, settings, plate.Latitude, text);
  }
  ResetSharedSettings();
  return 0;
}
