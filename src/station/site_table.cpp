// Site table lookup and site distance.
#include "station/site_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/units.h"
#include "station/file_bytes.h"

namespace {

constexpr std::size_t CodeLength = 5;
constexpr double EarthRadiusKm = 6371.0;
// Distances up to this count as the same place, km.
constexpr double SamePlaceKm = 25.0;

// Offsets of the fields within a read, which begins at byte 1 of a record
// (after its deletion flag).
constexpr std::size_t LongitudeAt = 45;
constexpr std::size_t LatitudeAt = 54;
constexpr std::size_t EastWestAt = 66;
constexpr std::size_t NorthSouthAt = 67;
// A read must reach the latitude letter to be examined.
constexpr std::size_t UsableReadLength = NorthSouthAt + 1;

// The decimal number of a field of `width` characters at `field`, blanks
// before it allowed; 0 when it holds none.  Only digits with an optional
// sign and fraction count: std::from_chars would also take "inf" and "nan".
double FieldNumber(const char* field, std::size_t width) {
  const char* end = field + width;
  while (field < end && *field == ' ') ++field;
  if (field < end && *field == '+') ++field;
  const char* first = field < end && *field == '-' ? field + 1 : field;
  if (first == end || !(std::isdigit(static_cast<unsigned char>(*first)) != 0 || *first == '.')) return 0.0;
  double value = 0.0;
  std::from_chars(field, end, value, std::chars_format::fixed);
  return value;
}

// Degrees, minutes and seconds in fields of 3 (longitude) or 2 (latitude), 2
// and 4 characters, from `field` on.
double Sexagesimal(const char* field, std::size_t degreeWidth) {
  return FieldNumber(field, degreeWidth) + FieldNumber(field + degreeWidth, 2) / 60.0 +
         FieldNumber(field + degreeWidth + 2, 4) / 3600.0;
}

// Searches the opened table; fills `record` with the matching read.
// Returns 0 found, -1 when the table cannot be read, -2 not listed.
int FindSite(std::FILE* table, const char* code, char* record) {
  // A short read is the end of the table unless the read failed.
  const auto endOrFailure = [table] { return std::ferror(table) != 0 ? -1 : -2; };
  std::uint8_t header[10];
  if (std::fread(header, 1, sizeof header, table) != sizeof header) return endOrFailure();
  const std::int16_t headerLength = GetLeI16(header + 8);
  if (headerLength < 0 || std::fseek(table, headerLength + 1L, SEEK_SET) != 0) return -2;
  for (;;) {
    const std::size_t got = std::fread(record, 1, SiteRecordLength, table);
    // The last record lacks the next one's deletion flag (or the table its
    // end mark): it is examined when it reaches the fields that are read.
    if (got < UsableReadLength) return endOrFailure();
    if (std::strncmp(code, record, CodeLength) == 0) return 0;
    if (got < static_cast<std::size_t>(SiteRecordLength)) return endOrFailure();
  }
}

}  // namespace

int LookupSite(const char* code, float* longitude, float* latitude) {
  std::FILE* table = std::fopen(SiteTableFileName, "rb");
  if (table == nullptr) return -1;
  char record[SiteRecordLength];
  const int found = FindSite(table, code, record);
  std::fclose(table);
  if (found != 0) return found;
  double lon = Sexagesimal(record + LongitudeAt, 3);
  double lat = Sexagesimal(record + LatitudeAt, 2);
  if (record[EastWestAt] == 'W') lon = -lon;
  if (record[NorthSouthAt] == 'S') lat = -lat;
  *longitude = static_cast<float>(lon);
  *latitude = static_cast<float>(lat);
  return 0;
}

int SiteDistance(int siteNumber, const float* position) {
  char code[16];  // "%05i" of any int: at most 11 characters
  std::snprintf(code, sizeof code, "%05i", siteNumber);
  float siteLongitude = 0.0F;
  float siteLatitude = 0.0F;
  const int found = LookupSite(code, &siteLongitude, &siteLatitude);
  if (found != 0) return found;
  const double lambda1 = siteLongitude * RadiansPerDegree;
  const double phi1 = siteLatitude * RadiansPerDegree;
  const double lambda2 = position[0] * RadiansPerDegree;
  const double phi2 = position[1] * RadiansPerDegree;
  const double cosD = std::clamp(
      std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda1 - lambda2), -1.0,
      1.0);
  const double distance = std::acos(cosD) * EarthRadiusKm;
  if (distance <= SamePlaceKm) return 0;
  return static_cast<int>(std::floor(distance + 0.5));
}
