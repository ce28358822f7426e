// Every road of the marking frees every imaging object it allocated.  The
// marking redirects standard output and error into log files, so each road
// runs in a child process, which exits with the number of objects still
// live (100 when the road's result was not the expected one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/bmp_bytes.h"
#include "platform/imaging.h"
#include "platform/keyboard.h"
#include "support/case_name.h"
#include "support/synthetic_camera.h"
#include "support/temp_dir.h"
#include "tool/marking.h"

namespace {

// Keys for the marking, byte by byte, then the end of the input.
struct ScriptedKeys {
  static inline std::string bytes;
  static inline std::size_t next = 0;
  static int Waiting() { return 0; }
  static int ReadByte() { return next < bytes.size() ? static_cast<unsigned char>(bytes[next++]) : -1; }
  static int ShiftState() { return 0; }
};

struct Road {
  const char* name;
  std::string image;  // bytes of image.bmp; empty: no such file
  int frameWidth;     // ImageWidth and ImageHeight of the run
  int frameHeight;
  std::string keys;
  int result;  // of MarkFieldOfView
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

std::string PalImage(int bits) {
  return BuildBmp({384, 288, bits}, std::vector<std::uint8_t>(384 * 288 * (bits == 24 ? 3 : 1), 120));
}

[[noreturn]] void RunRoad(const Road& road, const std::string& directory) {
  if (chdir(directory.c_str()) != 0) std::_Exit(101);
  if (!road.image.empty()) WriteFileBytes("image.bmp", road.image);
  ImageWidth = road.frameWidth;
  ImageHeight = road.frameHeight;
  OperationMode = 1;  // guided: positions as they stand
  ::setenv("KESTRIX_HEADLESS", "1", 1);
  ScriptedKeys::bytes = road.keys;
  static const KeyboardProvider keys{ScriptedKeys::Waiting, ScriptedKeys::ReadByte, ScriptedKeys::ShiftState};
  SetKeyboardProvider(&keys);
  const PlatePtr record = MakeSyntheticCamera(WideFieldCamera(1));
  OutputFile output{};
  if (CheckOutputFile("out.txt", &output) == 0) std::_Exit(102);
  const int result = MarkFieldOfView(record.get(), "image.bmp", &output, "HEADER");  // closes output
  std::_Exit(result != road.result ? 100 : static_cast<int>(ImagingLiveObjects()));
}

class MarkingRoadDeathTest : public testing::TestWithParam<Road> {
 protected:
  TempDir dir;
};

TEST_P(MarkingRoadDeathTest, LeavesNoImagingObject) {
  EXPECT_EXIT(RunRoad(GetParam(), dir.path().string()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, MarkingRoadDeathTest,
                         testing::Values(Road{"TwoMarkersThenEsc", PalImage(8), 384, 288,
                                              std::string("\r\0\x4d\r\x1b", 5), 0},
                                         Road{"MissingImage", "", 384, 288, "", -1},
                                         Road{"InvalidSize", PalImage(8), 320, 240, "", -1},
                                         Road{"NotAValidBmp", PalImage(24), 384, 288, "", -1},
                                         Road{"EndOfInput", PalImage(8), 384, 288, "\r\r", -1}),
                         CaseName());

}  // namespace
