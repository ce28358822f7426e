// Star catalogue files for tests: the bright-star catalogue of tests/data and
// small catalogues written by the tests, in the 20-byte record layout
// (4 bytes not interpreted, then magnitude, RA hours, Dec degrees and B-V as
// little-endian float32).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_data.h"

static_assert(std::endian::native == std::endian::little, "the test files are read as they stand");

struct TestStar {
  float magnitude;
  float raHours;
  float deDeg;
  float colorIndex = 0.0F;
};

// Whole 20-byte records of a file; a shorter rest is left out.
inline std::vector<TestStar> ReadTestCatalog(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<TestStar> stars;
  for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
    float v[4];
    std::memcpy(v, bytes.data() + at + 4, sizeof v);
    stars.push_back({v[0], v[1], v[2], v[3]});
  }
  return stars;
}

// The bytes of a catalogue holding `stars` in the given order.
inline std::string CatalogBytes(const std::vector<TestStar>& stars) {
  std::string bytes;
  for (const TestStar& s : stars) {
    const float v[4] = {s.magnitude, s.raHours, s.deDeg, s.colorIndex};
    bytes.append("\x01\x02\x03\x04", 4);
    bytes.append(reinterpret_cast<const char*>(v), sizeof v);
  }
  return bytes;
}
