// Helpers of the station file tests: the independent BMP files of
// tests/data/station_bmp.py, their pixels as PIL reads them, and the
// entries of a directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/independent_tools.h"
#include "support/temp_dir.h"

// Writes the file `name` of tests/data/station_bmp.py into `dir`; its path
// (dir/NAME.bmp), or "" when the script fails (python3-pil and ImageMagick
// are needed).
inline std::string StationBmp(const TempDir& dir, const std::string& name) {
  if (RunQuietly(DataScript("station_bmp.py") + " write " + dir.path().string() + " " + name) != 0) return "";
  return dir.File(name + ".bmp");
}

// The path of StationBmp for `name`, or of the absent file `absent` in `dir`
// when `name` is nullptr.
inline std::string StationBmpOr(const TempDir& dir, const char* name, const char* absent) {
  return name != nullptr ? StationBmp(dir, name) : dir.File(absent);
}

// Pixels of the BMP file `path` as PIL reads them (palette indices or grey
// levels, rows top-down; colour files plane by plane: red, green, blue),
// through tests/data/independent_bmp.py.  Empty when PIL cannot read it.
inline std::vector<std::uint8_t> PilPixels(const std::string& path) {
  const std::string out = path + ".pil";
  if (RunQuietly(DataScript("independent_bmp.py") + " read " + path + " " + out) != 0) return {};
  std::vector<std::uint8_t> pixels = FileBytes(out);
  std::filesystem::remove(out);
  return pixels;
}

// Names of the entries of `dir`.
inline std::set<std::string> DirectoryEntries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The content of every file of `dir`, by name.
inline std::map<std::string, std::string> DirectoryContents(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : DirectoryEntries(dir.path())) files[name] = ReadFileBytes(dir.File(name));
  return files;
}

// Captures standard output around a call.
inline std::string StandardOutputOf(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
