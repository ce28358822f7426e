// Marking the field of view on a reference image, headless (no window), with
// piped keys.  The marked points are compared with the frame-border line of
// a run without image, whose pairs belong to known pixels (pair 1 (0, 0),
// 11 (0, 287), 21 (383, 287), 31 (383, 0)); screen pixels are worked out by
// hand from the screen layout (image at (320, 240), frame one pixel
// outside, text cells of 8 x 12 pixels with the glyph one pixel in).
#include "tool/marking.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/bmp_bytes.h"
#include "platform/imaging.h"
#include "platform/keyboard.h"
#include "support/case_name.h"
#include "support/refstar_camera.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"
#include "tool/test_image.h"

namespace {

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
const std::string kHeader = "CAM1,ffff0000,51.5000,13.2500,120";
// Camera CAM1, PAL, permanent, Red.
const std::string kPalDialog = "CAM1\npp\r";

constexpr int kWidth = 384;
constexpr int kHeight = 288;

std::string Extended(int code) { return std::string(1, '\0') + static_cast<char>(code); }
const std::string kLeft = Extended(75);
const std::string kRight = Extended(77);
const std::string kUp = Extended(72);
const std::string kDown = Extended(80);
const std::string kPageDown = Extended(81);
const std::string kAltS = Extended(31);
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

// Keys that move the cursor from (x, y) to (toX, toY) without wrapping:
// keypad digits for tens of pixels, cursor keys for the rest.
std::string MoveKeys(int x, int y, int toX, int toY) {
  std::string keys;
  for (; toX - x >= 10; x += 10) keys += '6';
  for (; x - toX >= 10; x -= 10) keys += '4';
  for (; toY - y >= 10; y += 10) keys += '2';
  for (; y - toY >= 10; y -= 10) keys += '8';
  for (; x < toX; ++x) keys += kRight;
  for (; x > toX; --x) keys += kLeft;
  for (; y < toY; ++y) keys += kDown;
  for (; y > toY; --y) keys += kUp;
  return keys;
}

std::string ColourImage(int width, int height) {
  return BuildBmp({width, height, 24}, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), 100));
}

// The ",az,alt" pairs of a line after its header, one string each.
std::vector<std::string> Pairs(const std::string& line) {
  std::vector<std::string> pairs;
  std::size_t at = line.find(',', kHeader.size());
  while (at != std::string::npos) {
    const std::size_t second = line.find(',', at + 1);
    const std::size_t next = line.find(',', second + 1);
    pairs.push_back(line.substr(at, (next == std::string::npos ? line.size() : next) - at));
    at = next;
  }
  return pairs;
}

class Marking : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KESTRIX_HEADLESS", "1", 1);
    WriteFileBytes(dir.File("image.bmp"), GreyImage(kWidth, kHeight));
  }

  // The border line of the example camera, without its line end.
  std::string BorderLine() {
    const ToolResult r = RunKestrix({kExample, "border.txt"}, kPalDialog, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    std::string line = ReadFileBytes(dir.File("border.txt"));
    if (!line.empty()) line.pop_back();
    return line;
  }

  ToolResult MarkImage(const std::string& keys, const std::string& dialog = kPalDialog) {
    return RunKestrix({kExample, "image.bmp", "out.txt"}, dialog + keys, dir.path());
  }

  bool Exists(const char* name) const { return std::filesystem::exists(dir.File(name)); }

  TempDir dir;
};

TEST_F(Marking, ThreeMarkersGiveTheHeaderAndThePairsOfTheirPixels) {
  const std::vector<std::string> border = Pairs(BorderLine());
  ASSERT_EQ(border.size(), 40U);
  const std::string keys = MoveKeys(192, 144, 0, 0) + kEnter + MoveKeys(0, 0, 383, 287) + kEnter +
                           MoveKeys(383, 287, 0, 287) + kEnter + kEsc;
  const ToolResult r = MarkImage(keys);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), kHeader + border[0] + border[20] + border[10] + "\n");
  // Nothing was printed into the logs, so both are gone.
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
}

// Left at x = 0 goes to x = 383, Page down at the bottom-right pixel to
// (0, 0); Enter on the same pixel twice writes its pair twice.
TEST_F(Marking, TheCursorWrapsRoundTheFrame) {
  const std::vector<std::string> border = Pairs(BorderLine());
  ASSERT_EQ(border.size(), 40U);
  const std::string keys = MoveKeys(192, 144, 0, 0) + kEnter + kLeft + kEnter + MoveKeys(383, 0, 383, 287) +
                           kEnter + kPageDown + kEnter + kEnter + kEsc;
  const ToolResult r = MarkImage(keys);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")),
            kHeader + border[0] + border[30] + border[20] + border[0] + border[0] + "\n");
}

TEST_F(Marking, EscWithoutAMarkerGivesTheHeaderAlone) {
  WriteFileBytes(dir.File("out.txt"), "an earlier line\n");
  const ToolResult r = MarkImage(MoveKeys(192, 144, 10, 10) + kEsc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "an earlier line\n" + kHeader + "\n");
}

// The input ends inside the marking: an error, and nothing of this run's
// line reaches the file; the earlier content stays.  The empty .err log is
// deleted.
TEST_F(Marking, EndOfInputWhileMarkingLeavesNoPartOfTheLine) {
  WriteFileBytes(dir.File("out.txt"), "an earlier line\n");
  const ToolResult r = MarkImage(kEnter + kRight + kEnter);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "an earlier line\n");
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), "\nERROR: The input ended while a key was awaited!\n");
  EXPECT_FALSE(Exists("Kestrix.err"));
}

TEST_F(Marking, AFullDiskIsAnErrorNotASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ToolResult r = RunKestrix({kExample, "image.bmp", "/dev/full"}, kPalDialog + kEnter + kEsc, dir.path());
  EXPECT_EQ(r.status, 255);
  const std::string message =
      "ERROR: Could not write the field-of-view line to the output file!\nPress any key ... ";
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), message);
  EXPECT_EQ(r.err, message);
  EXPECT_FALSE(Exists("Kestrix.err"));
}

// A reference star file that an NTSC frame (320 x 240) holds: the narrow
// camera centred on that frame, its stars inside it.
std::string NtscReferenceFile() {
  CameraGeometry camera = NarrowFieldCamera();
  camera.centerX = 160.0F;
  camera.centerY = 120.0F;
  RefStarFileContent content;
  content.centerX = 160.0;
  content.centerY = 120.0;
  content.order = 1;
  for (const RefStarFileEntry& star : CameraStars(camera, 40, PhotometricLadder{})) {
    if (star.x >= 0.0 && star.x < 320.0 && star.y >= 0.0 && star.y < 240.0) content.stars.push_back(star);
  }
  return RefStarFileText(content);
}

// The headers of an 8-bit file of 30000 x 30000 pixels, stretched to the
// length that they give (1078 + 30000 x 30000 bytes) without a byte of
// pixel data on the disk: a sparse file, whose reading gives zeros.
void WriteHugeSparseImage(const std::string& path) {
  constexpr std::uint32_t kSide = 30000;
  constexpr std::uint64_t kLength = 1078 + std::uint64_t{kSide} * kSide;
  std::string head = BuildBmp({4, 1, 8}, std::vector<std::uint8_t>(4, 0)).substr(0, 1078);
  PutLe(&head, 2, static_cast<std::uint32_t>(kLength), 4);
  PutLe(&head, 18, kSide, 4);
  PutLe(&head, 22, kSide, 4);
  PutLe(&head, 34, kSide * kSide, 4);
  WriteFileBytes(path, head);
  std::filesystem::resize_file(path, kLength);
}

// The first bytes of a PNG file of 384 x 288 grey pixels: the signature and
// the IHDR chunk.
const std::string kPngStart =
    std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x80\0\0\x01\x20\x08\0\0\0\0", 29);

struct RefusedImageCase {
  const char* name;
  std::string image;  // bytes of image.bmp; empty: no such file
  bool ntsc;
  std::string message;
  std::string path = "image.bmp";  // the image named on the command line
  bool hugeSparse = false;         // image.bmp: WriteHugeSparseImage
};

void PrintTo(const RefusedImageCase& c, std::ostream* os) { *os << c.name; }

class RefusedImage : public Marking, public testing::WithParamInterface<RefusedImageCase> {
 protected:
  // Places the image of the case; returns the reference star file for its
  // video norm.
  std::string Prepare(const RefusedImageCase& c) {
    std::filesystem::remove(dir.File("image.bmp"));
    if (!c.image.empty()) WriteFileBytes(dir.File("image.bmp"), c.image);
    if (c.hugeSparse) WriteHugeSparseImage(dir.File("image.bmp"));
    if (!c.ntsc) return kExample;
    WriteFileBytes(dir.File("ntsc.ref"), NtscReferenceFile());
    return dir.File("ntsc.ref");
  }
};

const RefusedImageCase kEndlessZeros{"EndlessZeros", "", false,
                                     "ERROR: The specified input file name '/dev/zero' is not valid!\n",
                                     "/dev/zero"};
const RefusedImageCase kHugeSparseImage{"HugeSparseImage", "", false,
                                        "ERROR: The specified input file 'image.bmp' has an invalid size!\n",
                                        "image.bmp", true};

// The message and "Press any key ... " land in the .out log and on the
// standard error that the run was started with; the empty .err log is
// deleted; the output file receives nothing.  An image that is no frame is
// refused from its headers at once (a run that takes 20 seconds fails),
// whatever its length.
TEST_P(RefusedImage, GivesItsMessageInTheLogAndToThePerson) {
  const RefusedImageCase& c = GetParam();
  const std::string reference = Prepare(c);
  const ToolResult r = RunKestrix({reference, c.path, "out.txt"}, c.ntsc ? "CAM1\nnp\r" : kPalDialog,
                                  dir.path(), std::chrono::seconds(20));
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("Nominal lim. magnitude"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), c.message + "Press any key ... ");
  EXPECT_EQ(r.err, c.message + "Press any key ... ");
  EXPECT_FALSE(Exists("Kestrix.err"));
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "");
}

// The most memory that the run has held, kilobytes (VmHWM of
// /proc/<pid>/status); -1 when unknown.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class EndlessOrHugeImage : public RefusedImage {};

// While the run waits for the key after the refusal, it has held less
// memory than a tenth of the image that the headers give (an endless file,
// or one of 900 MB), far more than a run needs (some MB, a sanitizer build
// some ten).

TEST_P(EndlessOrHugeImage, IsRefusedFromItsHeadersWithLittleMemory) {
  const RefusedImageCase& c = GetParam();
  const std::string reference = Prepare(c);
  RunningKestrix run({reference, c.path, "out.txt"}, dir.path());
  run.Type(kPalDialog);
  const std::string log = c.message + "Press any key ... ";
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFileBytes(dir.File("Kestrix.out")) == log; }, std::chrono::seconds(20)))
      << ReadFileBytes(dir.File("Kestrix.out"));
  const long peak = PeakKilobytes(run.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 90 * 1024);
  run.Type("\r");
  int status = 0;
  ASSERT_TRUE(run.Ended(&status, std::chrono::seconds(20)));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RefusedImage,
    testing::Values(
        RefusedImageCase{"Missing", "", false,
                         "ERROR: The specified input file name 'image.bmp' is not valid!\n"},
        RefusedImageCase{"PalImageForNtsc", GreyImage(kWidth, kHeight), true,
                         "ERROR: The specified input file 'image.bmp' has an invalid size!\n"},
        RefusedImageCase{"ColourImage", ColourImage(kWidth, kHeight), false,
                         "ERROR: The specified input file 'image.bmp' is not a valid BMP file!\n"},
        // The last pixel row cut short by one byte.
        RefusedImageCase{"Truncated", GreyImage(kWidth, kHeight).substr(0, 1078 + kWidth * kHeight - 1),
                         false, "ERROR: The specified input file name 'image.bmp' is not valid!\n"},
        RefusedImageCase{"PngNamedBmp", kPngStart + std::string(2000, '\x55'), false,
                         "ERROR: The specified input file name 'image.bmp' is not valid!\n"},
        kEndlessZeros, kHugeSparseImage),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Files, EndlessOrHugeImage, testing::Values(kEndlessZeros, kHugeSparseImage),
                         CaseName());

// The 8-bit BMP dump: headers and grey palette (1078 bytes), then the rows
// bottom-up.  Pixel (x, y) of the screen.
std::uint8_t DumpPixel(const std::string& dump, int x, int y) {
  return static_cast<std::uint8_t>(dump.at(1078 + static_cast<std::size_t>(767 - y) * 1024 + static_cast<std::size_t>(x)));
}

TEST_F(Marking, ScreenDumpsShowTheWholeMarkingScreen) {
  // Markers at (100, 50) and (200, 50), cursor at (150, 100), two dumps.
  const std::string keys = MoveKeys(192, 144, 100, 50) + kEnter + MoveKeys(100, 50, 200, 50) + kEnter +
                           MoveKeys(200, 50, 150, 100) + kAltS + kAltS + kEsc;
  const ToolResult r = MarkImage(keys);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string dump = ReadFileBytes(dir.File("screen00.bmp"));
  ASSERT_EQ(dump.size(), 1078U + 1024U * 768U);
  EXPECT_EQ(ReadFileBytes(dir.File("screen01.bmp")), dump);
  EXPECT_FALSE(Exists("screen02.bmp"));

  // Grey around, the frame from (319, 239) to (704, 528).
  for (const auto& [x, y] : {std::pair{0, 0}, {1023, 767}, {318, 239}, {705, 528}, {512, 600}}) {
    EXPECT_EQ(DumpPixel(dump, x, y), 64) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{319, 239}, {704, 239}, {319, 528}, {704, 528}, {500, 239}, {319, 400}}) {
    EXPECT_EQ(DumpPixel(dump, x, y), 255) << x << "," << y;
  }
  // The image where nothing is drawn over it.
  for (const auto& [x, y] : {std::pair{0, 0}, {383, 287}, {10, 200}, {300, 20}, {60, 60}}) {
    EXPECT_EQ(DumpPixel(dump, 320 + x, 240 + y), ImagePixel(x, y)) << x << "," << y;
  }
  // Cross-hair through (150, 100) over the whole image.
  for (int x = 0; x < kWidth; ++x) ASSERT_EQ(DumpPixel(dump, 320 + x, 240 + 100), 255) << x;
  for (int y = 0; y < kHeight; ++y) ASSERT_EQ(DumpPixel(dump, 320 + 150, 240 + y), 255) << y;
  // The kept edge from (100, 50) to (200, 50), and the rubber band from the
  // last and from the first marker to the cursor (diagonals through
  // (175, 75) and (125, 75)).
  for (int x = 100; x <= 200; ++x) ASSERT_EQ(DumpPixel(dump, 320 + x, 240 + 50), 255) << x;
  EXPECT_EQ(DumpPixel(dump, 320 + 175, 240 + 75), 255);
  EXPECT_EQ(DumpPixel(dump, 320 + 125, 240 + 75), 255);
  EXPECT_EQ(DumpPixel(dump, 320 + 99, 240 + 50), ImagePixel(99, 50));
  // The instruction lines: the first character cell of each begins with the
  // top bar of its "P" one pixel in, on grey.
  EXPECT_EQ(DumpPixel(dump, 336, 550), 64);
  EXPECT_EQ(DumpPixel(dump, 337, 551), 255);
  EXPECT_EQ(DumpPixel(dump, 348, 570), 64);
  EXPECT_EQ(DumpPixel(dump, 349, 571), 255);
}

TEST(MoveCursor, MovesAndWrapsRoundThePalFrame) {
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  struct Case {
    int key, x, y, toX, toY;
  } cases[] = {
      {289, 0, 10, 383, 10},  // Left at x 0
      {'4', 5, 10, 379, 10},  // ten to the left at x 5
      {273, 383, 287, 0, 0},  // Page down at the bottom-right pixel
      {266, 0, 0, 383, 287},  // Home at the top-left pixel
      {'9', 380, 5, 6, 283},
      {267, 7, 7, 7, 6},      {268, 7, 7, 8, 6}, {270, 7, 7, 8, 7}, {271, 7, 7, 6, 8},
      {272, 7, 7, 7, 8},      {'7', 50, 50, 40, 40}, {'8', 50, 50, 50, 40}, {'6', 50, 50, 60, 50},
      {'1', 50, 50, 40, 60},  {'2', 50, 50, 50, 60}, {'3', 50, 50, 60, 60},
      {'5', 50, 50, 50, 50},  {256, 50, 50, 50, 50}, {'a', 50, 50, 50, 50},  // not moves
  };
  for (const Case& c : cases) {
    int x = c.x;
    int y = c.y;
    MoveCursor(c.key, &x, &y);
    EXPECT_EQ(x, c.toX) << "key " << c.key << " at " << c.x << "," << c.y;
    EXPECT_EQ(y, c.toY) << "key " << c.key << " at " << c.x << "," << c.y;
  }
  ResetSharedSettings();
}

}  // namespace
