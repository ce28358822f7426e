// Path of a file in tests/data, for tests and benchmarks alike.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// KESTRIX_TEST_DATA (set by CTest) names the folder; a program started by
// hand, such as a benchmark, falls back to the folder known at build time.
inline std::string TestDataPath(const std::string& name) {
  const char* dir = std::getenv("KESTRIX_TEST_DATA");
  return std::string(dir != nullptr ? dir : KESTRIX_TEST_DATA_DIR) + "/" + name;
}

// Calls use(key, fields) for each line of the file `name` of tests/data:
// key is the line's first word, fields the rest of the line to read on.
template <class Use>
void ForEachDataLine(const std::string& name, Use use) {
  std::ifstream in(TestDataPath(name));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    use(key, fields);
  }
}
