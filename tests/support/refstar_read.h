// Reading a reference star file through InitRefStars as the tool does it:
// the file named in RefStarFileName, a freshly cleared record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/plate_support.h"
#include "support/temp_dir.h"

// Program-start settings with what the tool sets before it reads a file:
// a PAL frame, unguided mode and no evening date.
inline void ResetSettingsForPalReading() {
  ResetSharedSettings();
  ImageWidth = 384;
  ImageHeight = 288;
  OperationMode = 0;
  EveningDateFlag = 0;
}

struct RefStarRead {
  int result;
  PlatePtr record;
  std::string output;  // everything printed during the call
};

// Writes `text` to `path` and calls InitRefStars(record, image, mode) on a
// cleared record, capturing standard output.
inline RefStarRead ReadRefStarText(const std::string& path, const std::string& text, int mode = -2,
                                   std::uint8_t* image = nullptr) {
  WriteFileBytes(path, text);
  std::snprintf(RefStarFileName, sizeof RefStarFileName, "%s", path.c_str());
  RefStarRead read{0, NewClearedPlate(), ""};
  testing::internal::CaptureStdout();
  read.result = InitRefStars(read.record.get(), image, mode);
  read.output = testing::internal::GetCapturedStdout();
  return read;
}
