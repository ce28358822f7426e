// Path of a file in tests/data, for tests and benchmarks alike.
#pragma once

#include <cstdlib>
#include <string>

// KESTRIX_TEST_DATA (set by CTest) names the folder; a program started by
// hand, such as a benchmark, falls back to the folder known at build time.
inline std::string TestDataPath(const std::string& name) {
  const char* dir = std::getenv("KESTRIX_TEST_DATA");
  return std::string(dir != nullptr ? dir : KESTRIX_TEST_DATA_DIR) + "/" + name;
}
