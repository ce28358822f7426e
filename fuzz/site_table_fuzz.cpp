// The site table on arbitrary files: LookupSite of the codes of the table's
// first records and of a few others, and SiteDistance of the numbers among
// them.
//
// Input: the table "xombsite.dbf", opened by its bare name in the current
// directory (the target changes into its scratch folder around the calls).
//
// Checked against a search of the file's bytes: a code is found exactly
// when a read of 112 bytes at the header length + 1 + 112 k that reaches the
// latitude letter (68 bytes or more) starts with the code's first five
// characters (fewer at its NUL), no earlier read being short or matching,
// and the header length is not negative; the position is then the
// sexagesimal fields of that read (each field blanks, an optional sign,
// decimal digits with an optional fraction; 0 without digits), negated for
// "W" and "S", and left untouched otherwise.  SiteDistance gives LookupSite's
// failures, or the great-circle distance by the haversine formula (long
// double) in whole kilometres, 0 up to 25 km.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "station/site_table.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::size_t kCodesFromRecords = 6;
constexpr float kUntouched = -12345.0F;

struct Fixture {
  std::string directory = ScratchDirectory();
  std::string table = directory + "/" + SiteTableFileName;
  int home = open(".", O_RDONLY | O_CLOEXEC);
};

// A decimal field of `width` characters as the table holds it.
double FieldValue(const std::uint8_t* field, std::size_t width) {
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  if (i < width && field[i] == '+') ++i;
  std::string number;
  if (i < width && field[i] == '-') number.push_back(static_cast<char>(field[i++]));
  std::size_t digits = 0;
  while (i < width && field[i] >= '0' && field[i] <= '9')
    number.push_back(static_cast<char>(field[i++])), ++digits;
  if (i < width && field[i] == '.') {
    number.push_back('.');
    ++i;
    while (i < width && field[i] >= '0' && field[i] <= '9')
      number.push_back(static_cast<char>(field[i++])), ++digits;
  }
  return digits > 0 ? std::strtod(number.c_str(), nullptr) : 0.0;
}

double Sexagesimal(const std::uint8_t* field, std::size_t degreeWidth) {
  return FieldValue(field, degreeWidth) + FieldValue(field + degreeWidth, 2) / 60.0 +
         FieldValue(field + degreeWidth + 2, 4) / 3600.0;
}

struct Site {
  int result = -2;
  float longitude = kUntouched, latitude = kUntouched;
};

// What LookupSite must give for `code` in the table f.
Site ExpectedLookup(const std::uint8_t* f, std::size_t n, const char* code) {
  Site site;
  if (n < 10) return site;
  const auto headerLength = static_cast<std::int16_t>(static_cast<std::uint16_t>(f[8] | f[9] << 8));
  if (headerLength < 0) return site;
  for (std::size_t at = static_cast<std::size_t>(headerLength) + 1;; at += SiteRecordLength) {
    const std::size_t got = at >= n ? 0 : std::min<std::size_t>(SiteRecordLength, n - at);
    if (got < 68) return site;
    const std::uint8_t* read = f + at;
    if (std::strncmp(code, reinterpret_cast<const char*>(read), 5) == 0) {
      double longitude = Sexagesimal(read + 45, 3);
      double latitude = Sexagesimal(read + 54, 2);
      if (read[66] == 'W') longitude = -longitude;
      if (read[67] == 'S') latitude = -latitude;
      return {0, static_cast<float>(longitude), static_cast<float>(latitude)};
    }
    if (got < static_cast<std::size_t>(SiteRecordLength)) return site;
  }
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckLookup(const std::uint8_t* data, std::size_t size, const char* code) {
  const Site expected = ExpectedLookup(data, size, code);
  Site site;
  site.result = LookupSite(code, &site.longitude, &site.latitude);
  FUZZ_CHECK(site.result == expected.result);
  FUZZ_CHECK(SameFloat(site.longitude, expected.longitude) && SameFloat(site.latitude, expected.latitude));
}

// Haversine distance in km on the sphere of 6371 km.
long double Haversine(float lon1, float lat1, float lon2, float lat2) {
  const long double toRadians = 3.14159265358979323846264338327950288L / 180.0L;
  const long double dLat = (static_cast<long double>(lat2) - lat1) * toRadians;
  const long double dLon = (static_cast<long double>(lon2) - lon1) * toRadians;
  const long double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(lat1 * toRadians) *
                                                                      std::cos(lat2 * toRadians) *
                                                                      std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2.0L * 6371.0L * std::asin(std::sqrt(std::fmin(a, 1.0L)));
}

void CheckDistance(const std::uint8_t* data, std::size_t size, int number) {
  char code[16];
  std::snprintf(code, sizeof code, "%05i", number);
  const Site site = ExpectedLookup(data, size, code);
  // Two places and the site itself.
  const float positions[3][2] = {{13.25F, 51.5F}, {-170.0F, -80.0F}, {site.longitude, site.latitude}};
  for (const auto& position : positions) {
    const int distance = SiteDistance(number, position);
    if (site.result != 0) {
      FUZZ_CHECK(distance == site.result);
      continue;
    }
    const long double expected = Haversine(site.longitude, site.latitude, position[0], position[1]);
    // The law of cosines the module uses loses about 0.1 km near 0 and
    // near the antipode; rounding to whole kilometres adds half of one.
    if (distance == 0) {
      FUZZ_CHECK(expected <= 25.2L);
    } else {
      FUZZ_CHECK(expected >= 24.8L && std::fabs(static_cast<long double>(distance) - expected) <= 0.7L);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  FUZZ_CHECK(fixture.home >= 0);
  WriteInputFile(fixture.table, data, size);
  FUZZ_CHECK(chdir(fixture.directory.c_str()) == 0);

  std::vector<std::string> codes = {"00042", "99999", "", "0004", "000421"};
  std::vector<int> numbers = {42, -5, 2147483647};
  if (size >= 10) {
    const auto headerLength = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[8] | data[9] << 8));
    for (std::size_t k = 0; k < kCodesFromRecords && headerLength >= 0; ++k) {
      const std::size_t at = static_cast<std::size_t>(headerLength) + 1 + k * SiteRecordLength;
      if (at + 5 > size) break;
      std::string code(reinterpret_cast<const char*>(data + at), 5);
      codes.push_back(code.c_str());  // up to its NUL, as LookupSite reads it
      const long number = std::strtol(codes.back().c_str(), nullptr, 10);
      char formatted[16];
      std::snprintf(formatted, sizeof formatted, "%05li", number);
      if (codes.back() == formatted) numbers.push_back(static_cast<int>(number));
    }
  }
  for (const std::string& code : codes) CheckLookup(data, size, code.c_str());
  for (const int number : numbers) CheckDistance(data, size, number);

  FUZZ_CHECK(fchdir(fixture.home) == 0);
  return 0;
}
