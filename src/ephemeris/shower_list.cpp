#include "ephemeris/shower_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "calibration/geometry/sphere.h"
#include "calibration/refstar_file/refstar_tokens.h"
#include "common/globals.h"
#include "common/paths.h"
#include "common/units.h"
#include "ephemeris/calendar.h"
#include "ephemeris/radiant_geometry.h"
#include "tool/console/messages.h"

namespace {

constexpr std::size_t kFieldsPerLine = 12;
constexpr std::size_t kNameLength = 19;  // characters kept of a name

// Validation states of a line; the last failing test decides the message.
constexpr const char* kLineFaults[] = {
    "",
    "Invalid activity range",
    "Invalid meteor shower code",
    "Invalid radiant coordinates",
    "Invalid radiant drift",
    "Invalid radiant diameter",
    "Invalid geocentric velocity",
    "Invalid population index",
    "Line too long",
};
constexpr int kLineTooLong = 8;

// Longest line read, bytes: far beyond any list written by hand, and a
// bound for a file without line feeds (a link to a device, say) that would
// otherwise be read into memory without end.
constexpr std::size_t kLongestLine = 65536;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The white-space separated words of `text`.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// word: a whole decimal real (optional sign, digits with an optional
// fraction, optional exponent); value: out.  No "nan", "inf" or hexadecimal
// forms; a value beyond the float range is no number.
bool ParseReal(std::string_view word, float* value) {
  if (word.empty() || DecimalRealLength(word) != word.size()) return false;
  // std::from_chars takes no leading plus sign.
  const bool negative = word.front() == '-';
  if (word.front() == '+' || negative) word.remove_prefix(1);
  float v = 0.0F;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), v);
  if (result.ec != std::errc()) return false;
  *value = negative ? -v : v;
  return true;
}

// word: a whole integer with base prefix (optional sign, then hexadecimal
// after 0x, octal after a leading 0, decimal otherwise); value: out, held
// within the int range (a larger value saturates, so it fails any range test).
bool ParseInteger(std::string_view word, int* value) {
  std::int64_t v = 0;
  if (word.empty() || PrefixedIntegerLength(word, &v) != word.size()) return false;
  *value = static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  return true;
}

// word: month/day; returns its day number in `year` by DayOfYear, -1 when
// the word is not two integers or no valid date.
int DateWordToDayOfYear(std::string_view word, int year) {
  std::string text(word);
  for (char& c : text) {
    if (c == '/') c = ' ';
  }
  const std::vector<std::string_view> parts = SplitWords(text);
  int month = 0, day = 0;
  if (parts.size() != 2 || !ParseInteger(parts[0], &month) || !ParseInteger(parts[1], &day)) return -1;
  return DayOfYear(day, month, year);
}

// One data line as read and converted.
struct ShowerLine {
  std::string_view Code;
  std::string_view Name;
  int Begin, End, Maximum;  // day numbers in the year used
  float Ra, De;             // degrees
  float RaDrift, DeDrift;   // degrees per day
  int Diameter;             // degrees
  int Velocity;             // km/s
  float PopulationIndex;
};

// words: the fields of a data line; line: out.  Returns the validation state:
// 0 for a good line, else the number of the last failing test.  A missing
// field (an empty word) fails the test it belongs to, as an unconvertible
// one does.
int ConvertLine(const std::vector<std::string_view>& words, int year, ShowerLine* line) {
  std::string_view field[kFieldsPerLine];
  std::copy_n(words.begin(), std::min(words.size(), kFieldsPerLine), field);
  line->Code = field[0];
  line->Name = field[1];
  line->Begin = DateWordToDayOfYear(field[2], year);
  line->End = DateWordToDayOfYear(field[3], year);
  line->Maximum = DateWordToDayOfYear(field[4], year);
  int state = 0;
  if (line->Begin == -1 || line->End == -1 || line->Maximum == -1) state = 1;
  if (line->Code.size() != 3) state = 2;
  if (!ParseReal(field[5], &line->Ra) || !ParseReal(field[6], &line->De) || line->Ra < 0.0F ||
      line->Ra >= 360.0F || line->De < -90.0F || line->De > 90.0F) {
    state = 3;
  }
  if (!ParseReal(field[7], &line->RaDrift) || !ParseReal(field[8], &line->DeDrift) || line->RaDrift < -1.5F ||
      line->RaDrift > 6.0F || line->DeDrift < -2.5F || line->DeDrift > 2.5F) {
    state = 4;
  }
  if (!ParseInteger(field[9], &line->Diameter) || line->Diameter < 0 || line->Diameter > 20) state = 5;
  if (!ParseInteger(field[10], &line->Velocity) || line->Velocity < 12 || line->Velocity > 72) state = 6;
  if (!ParseReal(field[11], &line->PopulationIndex) || line->PopulationIndex < 1.5F ||
      line->PopulationIndex > 4.0F) {
    state = 7;
  }
  return state;
}

bool IsActive(const ShowerLine& line, int today) {
  if (line.End < line.Begin) return today >= line.Begin || today <= line.End;
  return line.Begin <= today && today <= line.End;
}

// Rise and set of a kept radiant at its culmination time.  dec: radiant
// declination after folding, degrees; lift: zenith attraction at culmination,
// degrees; factor: ZenithAttractionFactor of the velocity.
void RadiantRiseAndSet(ShowerEntry* entry, double dec, double lift, double factor, double latitude) {
  if (latitude + dec > 90.0 || latitude + dec < -90.0) {
    entry->RiseTime = 0.0F;
    entry->SetTime = 24.0F;
    return;
  }
  const double phi = latitude * RadiansPerDegree;
  double working = 0.0;  // declination whose geometric semi-arc is the apparent one, degrees
  if (latitude - dec > 90.0 || latitude - dec < -90.0) {
    // Never rises geometrically; kept because zenith attraction lifts its
    // culmination above the horizon.
    working = latitude > 0.0 ? dec + lift : dec - lift;
  } else {
    // The point above the geometric rising point by the attraction at the horizon.
    const double delta = entry->RadiantDe;
    const double h0 = ClampedAcos(-std::tan(delta) * std::tan(phi));
    const double azimuth =
        std::atan2(std::sin(h0) * std::cos(delta),
                   std::cos(h0) * std::cos(delta) * std::sin(phi) - std::sin(delta) * std::cos(phi));
    const double dz = ZenithAttraction(0.0, factor);
    working = ClampedAsin(std::sin(phi) * std::sin(dz) - std::cos(phi) * std::cos(dz) * std::cos(azimuth)) *
              DegreesPerRadian;
  }
  if (latitude + working > 90.0 || latitude + working < -90.0) {
    entry->RiseTime = 0.0F;
    entry->SetTime = 24.0F;
    return;
  }
  const double semiArc = ClampedAcos(-std::tan(phi) * std::tan(working * RadiansPerDegree)) * HoursPerRadian;
  double rise = entry->CulminationTime - semiArc;
  double set = entry->CulminationTime + semiArc - 24.0;
  while (rise < 0.0) rise += 24.0;
  while (set < 0.0) set += 24.0;
  entry->RiseTime = static_cast<float>(rise);
  entry->SetTime = static_cast<float>(set);
}

// Hours and whole minutes of a time of day, minutes cut.
void SplitHours(double t, int* hour, int* minute) {
  const double whole = std::floor(t);
  *hour = static_cast<int>(whole);
  *minute = static_cast<int>(std::floor(60.0 * (t - whole)));
}

void PrintReport(const ShowerEntry* list, int count, int year, int month, int day) {
  ReportMessage("\nNumber of active meteor showers (%04i/%02i/%02i): %i\n", year, month, day, count);
  for (int k = 0; k < count; ++k) {
    const ShowerEntry& e = list[k];
    const double ra = e.RadiantRa * HoursPerRadian;
    const double de = e.RadiantDe * DegreesPerRadian;
    int rh = 0, rm = 0, sh = 0, sm = 0, ch = 0, cm = 0;
    SplitHours(e.RiseTime, &rh, &rm);
    SplitHours(e.SetTime, &sh, &sm);
    SplitHours(e.CulminationTime, &ch, &cm);
    if (e.RiseTime == 0.0F && e.SetTime == 24.0F) {
      ReportMessage("Radiant of %s (%s) at (%.2fh,%.1f\xF8) is circumpolar.\n", e.Name, e.Code, ra, de);
    } else {
      ReportMessage("Radiant of %s (%s) at (%.2fh,%.1f\xF8) rises at %02i:%02i and sets at %02i:%02i.\n",
                    e.Name, e.Code, ra, de, rh, rm, sh, sm);
    }
    ReportMessage("It culminates %02i:%02i at %.1f\xF8 altitude.\n", ch, cm,
                  static_cast<double>(e.CulminationAltitude));
  }
  ReportMessage("\n");
}

// Reads one line without its line feed; false at the end of the file and
// when the file cannot be read (std::ferror tells which).  A line is cut at
// a zero byte, as C string handling of the line would.  A line longer than
// kLongestLine is read no further: *tooLong is set.
bool ReadLine(std::FILE* file, std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line->size() == kLongestLine) {
      *tooLong = true;
      return true;
    }
    line->push_back(static_cast<char>(c));
    c = std::getc(file);
  }
  if (std::ferror(file) != 0) return false;
  const std::size_t zero = line->find('\0');
  if (zero != std::string::npos) line->resize(zero);
  return true;
}

// Opens the list for reading; null when it cannot be opened or read.  A
// directory opens but cannot be read: its first read fails, before anything
// is changed.
std::FILE* OpenList(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  const int first = file != nullptr ? std::getc(file) : EOF;
  if (file != nullptr && first == EOF && std::ferror(file) != 0) {
    std::fclose(file);
    file = nullptr;
  }
  if (file != nullptr && first != EOF) std::ungetc(first, file);
  return file;
}

// The date whose active showers are listed: the observation date, or the
// day after it for an evening date observed after noon.
struct ListDate {
  int Year, Month, Day;
  bool Valid;  // false when the observation date, or the day after it, is no date
};

ListDate ListDateOf() {
  ListDate date{ObservationDate.Year, ObservationDate.Month, ObservationDate.Day, false};
  const double timeOfDay =
      ObservationTime.Hour + ObservationTime.Minute / 60.0 + ObservationTime.Second / 3600.0;
  // NextDay needs a valid date; an evening date steps a valid one.
  const bool validDate = DayOfYear(date.Day, date.Month, date.Year) != -1;
  if (validDate && timeOfDay > 12.0 && EveningDateFlag != 0) NextDay(&date.Year, &date.Month, &date.Day);
  date.Valid = validDate && DayOfYear(date.Day, date.Month, date.Year) != -1;
  return date;
}

// A shower's radiant on day number `today` and its culmination at a site of
// latitude degrees.
struct RadiantToday {
  double Ra, De;       // moved from the maximum by the daily drift, degrees
  double Culmination;  // geometric altitude at culmination, degrees
  double Factor;       // ZenithAttractionFactor of the shower's velocity
  double Lift;         // zenith attraction at culmination, degrees
};

RadiantToday RadiantOn(const ShowerLine& line, int today, double latitude) {
  // Radiant moved from the maximum to today, at most half a year either way.
  int days = today - line.Maximum;
  if (days < -180) days += 365;
  if (days > 180) days -= 365;
  double ra = line.Ra + days * static_cast<double>(line.RaDrift);
  double dec = line.De + days * static_cast<double>(line.DeDrift);
  while (dec > 90.0 || dec < -90.0) {
    dec = dec > 90.0 ? 180.0 - dec : -180.0 - dec;
    ra += 180.0;
  }
  ra -= 360.0 * std::floor(ra / 360.0);
  if (ra >= 360.0) ra = 0.0;  // a tiny negative value rounds up to a whole turn

  double culmination = 90.0 + dec - latitude;
  if (culmination > 90.0) culmination = 180.0 - culmination;
  const double factor = ZenithAttractionFactor(line.Velocity);
  const double lift = ZenithAttraction(culmination * RadiansPerDegree, factor) * DegreesPerRadian;
  return {ra, dec, culmination, factor, lift};
}

// The list entry of a kept shower.  siderealTime0h: hours at 0h UT of the
// list's date; latitude: degrees.
void FillEntry(const ShowerLine& line, const RadiantToday& radiant, float siderealTime0h, double latitude,
               ShowerEntry* entry) {
  std::memcpy(entry->Code, line.Code.data(), 3);
  entry->Code[3] = '\0';
  const std::size_t nameLength = std::min(line.Name.size(), kNameLength);
  std::memcpy(entry->Name, line.Name.data(), nameLength);
  entry->Name[nameLength] = '\0';
  entry->RadiantRa = static_cast<float>(radiant.Ra * RadiansPerDegree);
  entry->RadiantDe = static_cast<float>(radiant.De * RadiansPerDegree);
  entry->RadiantDiameter = line.Diameter;
  entry->Velocity = line.Velocity;
  entry->VelocityRange = 0;
  entry->PopulationIndex = line.PopulationIndex;
  double culminationTime = radiant.Ra / 15.0 - siderealTime0h;
  while (culminationTime < 0.0) culminationTime += 24.0;
  entry->CulminationTime = static_cast<float>(culminationTime);
  entry->CulminationAltitude = static_cast<float>(radiant.Culmination + radiant.Lift);
  RadiantRiseAndSet(entry, radiant.De, radiant.Lift, radiant.Factor, latitude);
}

}  // namespace

int ReadShowerList(ShowerEntry* list, int* count, PlateSolution* plate) {
  ReportMessage("Reading meteor shower list ... ");
  const std::string path = DataFilePath(DataDirectory, ShowerListFileName);
  std::FILE* file = OpenList(path);
  if (file == nullptr) {
    ReportMessage("\nERROR: Could not open meteor shower list '%s' for read!\n", ShowerListFileName);
    return 0;
  }

  const ListDate date = ListDateOf();
  if (!date.Valid) {
    std::fclose(file);
    ReportMessage(
        "\nERROR: The observation date %04i/%02i/%02i is no valid date for the meteor shower list!\n",
        ObservationDate.Year, ObservationDate.Month, ObservationDate.Day);
    return 0;
  }
  const int year = date.Year, month = date.Month, day = date.Day;

  plate->SiderealTime0h = static_cast<float>(SiderealTimeAt0h(year, month, day, plate->Longitude));
  *count = 0;
  const int today = DayOfYear(day, month, year);
  const double latitude = plate->Latitude;

  std::string text;
  int lineNumber = 0;
  int state = 0;
  bool tooLong = false;
  while (state == 0 && ReadLine(file, &text, &tooLong)) {
    ++lineNumber;
    if (tooLong) {
      state = kLineTooLong;
      break;
    }
    if (!text.empty() && text[0] == '!') continue;
    const std::vector<std::string_view> words = SplitWords(text);
    if (words.empty()) continue;

    ShowerLine line{};
    state = ConvertLine(words, year, &line);
    if (state != 0) break;

    bool duplicate = false;
    for (int k = 0; k < *count && !duplicate; ++k) duplicate = line.Code == list[k].Code;
    if (duplicate || !IsActive(line, today)) continue;

    const RadiantToday radiant = RadiantOn(line, today, latitude);
    if (radiant.Culmination + radiant.Lift <= 0.0 || *count >= MaxShowerEntries) continue;
    FillEntry(line, radiant, plate->SiderealTime0h, latitude, &list[*count]);
    ++*count;
  }
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);

  if (readFailed) {
    // The entries kept so far stay, as after a bad line.
    ReportMessage("\nERROR: Could not open meteor shower list '%s' for read!\n", ShowerListFileName);
    return 0;
  }

  if (state != 0) {
    ReportMessage("\nERROR: The meteor shower list '%s' is corrupt!\n       %s (line %i)!\n",
                  ShowerListFileName, kLineFaults[state], lineNumber);
    return 0;
  }
  ReportMessage("ok!\n");
  PrintReport(list, *count, year, month, day);
  return 1;
}
