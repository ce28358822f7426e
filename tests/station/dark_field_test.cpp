// Dark fields: loading through the imaging layer from files written by PIL
// and ImageMagick, and the clamped subtraction.
#include "station/dark_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/imaging_fixture.h"
#include "station/station_files.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

// Passed to LoadDarkfield as the expected frame size. The refusal message quotes the same 384 x
// 288.
constexpr int Width = 384;
constexpr int Height = 288;
constexpr std::size_t FramePixels = static_cast<std::size_t>(Width) * Height;
// Fill byte for the pixel buffer. Any byte that differs from it afterwards was written by
// LoadDarkfield.
constexpr std::uint8_t Untouched = 0xA5;

// Fixture giving each test a temporary directory, a sentinel-filled pixel buffer with a tail past
// the frame, and the two reserved-byte outputs with known starting values.
class DarkfieldTest : public ImagingTest {
 protected:
  // LoadDarkfield into pixels_ (FramePixels bytes and 16 guard bytes, all
  // Untouched before); its printed text in *output.
  int Load(const std::string& path, std::string* output) {
    // Load returns whatever LoadDarkfield returned, with its printed output captured separately.
    int result = -1;
    *output = StandardOutputOf([&] {
      result = LoadDarkfield(sys_, path.c_str(), Width, Height, pixels_.data(), &reserved1_, &reserved2_);
    });
    return result;
  }
  // The first FramePixels bytes, which are the only ones LoadDarkfield may fill.
  std::vector<std::uint8_t> Loaded() const { return {pixels_.begin(), pixels_.begin() + FramePixels}; }
  // The 16 bytes past the frame. They must still equal Untouched after any load, so a write beyond
  // Width * Height shows up here.
  std::vector<std::uint8_t> Guard() const { return {pixels_.begin() + FramePixels, pixels_.end()}; }

  TempDir dir_;
  // One frame plus 16 guard bytes, all Untouched, so both the frame and its tail can be checked
  // for writes.
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(FramePixels + 16, Untouched);
  // Sentinels that differ from the header's bytes. If they stay 'a' and 'b', LoadDarkfield never
  // read the reserved bytes.
  char reserved1_ = 'a';
  char reserved2_ = 'b';
};

TEST_F(DarkfieldTest, PilGreyFileGivesItsPixelsAndReservedBytes) {
  const std::string path = StationBmp(dir_, "dark384");
  ASSERT_FALSE(path.empty()) << "python3-pil is needed";
  std::string output;
  // Success returns 1 and prints nothing.
  EXPECT_EQ(Load(path, &output), 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(Loaded(), PilPixels(path));
  // station_bmp.py wrote 0x4B, 0xD7 at bytes 6 and 7.
  EXPECT_EQ(reserved1_, '\x4b');
  EXPECT_EQ(reserved2_, '\xd7');
  EXPECT_EQ(Guard(), std::vector<std::uint8_t>(16, Untouched));
}

TEST_F(DarkfieldTest, ColourFileOfTheRightSizeGivesItsFirstBandOnly) {
  const std::string path = StationBmp(dir_, "colour384");
  ASSERT_FALSE(path.empty()) << "python3-pil is needed";
  std::string output;
  EXPECT_EQ(Load(path, &output), 1);
  EXPECT_EQ(output, "");
  const std::vector<std::uint8_t> planes = PilPixels(path);  // red, green, blue
  ASSERT_EQ(planes.size(), 3 * FramePixels);
  // PilPixels gives the bands one after another, so the first FramePixels bytes are the red band
  // alone.
  EXPECT_EQ(Loaded(), std::vector<std::uint8_t>(planes.begin(), planes.begin() + FramePixels));
  EXPECT_EQ(Guard(), std::vector<std::uint8_t>(16, Untouched));
}

struct RefusedCase {
  std::string name;
  const char* scriptFile;  // nullptr: no file
  bool opened;             // the reserved bytes are read
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Reuses DarkfieldTest's buffer and reserved-byte sentinels for each refused file.
class RefusedDarkfields : public DarkfieldTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDarkfields, WarnAndLeaveThePixelsAlone) {
  const RefusedCase& c = GetParam();
  const std::string path = StationBmpOr(dir_, c.scriptFile, "missing.bmp");
  ASSERT_FALSE(path.empty()) << "python3-pil and ImageMagick are needed";
  std::string output;
  EXPECT_EQ(Load(path, &output), 0);
  // A file that opens but is refused still has its reserved bytes read; a missing file leaves them
  // untouched.
  if (c.opened) {
    EXPECT_EQ(output,
              "\nWARNING: Darkfield '" + path +
                  "' is not a supported BMP file type!\n"
                  "         An uncompressed 8-bit Windows-BMP-File of 384 x 288 pixels is expected.\n");
    // Writers leave the reserved word 0.
    EXPECT_EQ(reserved1_, '\0');
    EXPECT_EQ(reserved2_, '\0');
  } else {
    EXPECT_EQ(output, "\nWARNING: Could not open darkfield '" + path + "' for read!\n");
    EXPECT_EQ(reserved1_, 'a');
    EXPECT_EQ(reserved2_, 'b');
  }
  // Compares the whole buffer, guard included, so a refusal writes no pixel at all.
  EXPECT_EQ(pixels_, std::vector<std::uint8_t>(FramePixels + 16, Untouched));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedDarkfields,
                         ::testing::Values(RefusedCase{"Missing", nullptr, false},
                                           RefusedCase{"FourBitOfTheRightSize", "magick4", true},
                                           // ImageMagick's default for 8-bit palette files.
                                           RefusedCase{"Rle8OfTheRightSize", "rle8", true},
                                           RefusedCase{"Size320x240", "grey320", true}),
                         CaseName());

struct SubtractCase {
  std::string name;
  std::uint8_t frame;
  std::uint8_t dark;
  std::uint8_t result;
};

void PrintTo(const SubtractCase& c, std::ostream* os) { *os << c.name; }

class Subtraction : public ::testing::TestWithParam<SubtractCase> {};

// Each case fills 37 bytes with one frame value and one dark value. Every byte must become the
// clamped difference, for example 200 - 12 = 188 and 10 - 12 = 0.
TEST_P(Subtraction, ClampsAtZero) {
  const SubtractCase& c = GetParam();
  // 37 bytes: vector lanes and a remainder alike.
  std::vector<std::uint8_t> frame(37, c.frame);
  const std::vector<std::uint8_t> dark(37, c.dark);
  SubtractDarkfield(frame.data(), dark.data(), 37);
  EXPECT_EQ(frame, std::vector<std::uint8_t>(37, c.result));
}

INSTANTIATE_TEST_SUITE_P(Bytes, Subtraction,
                         ::testing::Values(SubtractCase{"DarkLarger", 10, 12, 0},
                                           SubtractCase{"Plain", 200, 12, 188},
                                           SubtractCase{"Equal", 99, 99, 0},
                                           SubtractCase{"FullRange", 255, 0, 255},
                                           SubtractCase{"WholeDark", 0, 255, 0}),
                         CaseName());

// A count of 0 must leave both bytes alone, even though the second would clamp to 0.
TEST(SubtractionCount, ZeroChangesNothing) {
  std::vector<std::uint8_t> frame = {200, 10};
  const std::vector<std::uint8_t> dark = {12, 12};
  SubtractDarkfield(frame.data(), dark.data(), 0);
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{200, 10}));
}

TEST(SubtractionCount, StopsAtTheCount) {
  // Every pair of byte values over 65,536 bytes; the last byte stays.
  std::vector<std::uint8_t> frame(65537, 7);
  std::vector<std::uint8_t> dark(65537, 0);
  // The high byte of i is the frame value and the low byte is the dark value. For example, i =
  // 0x0C0A gives frame 12 and dark 10, so the expected result is 2.
  for (std::size_t i = 0; i < 65536; ++i) {
    frame[i] = static_cast<std::uint8_t>(i >> 8);
    dark[i] = static_cast<std::uint8_t>(i);
  }
  // If the subtraction ran one byte past the count, 7 - 9 would clamp that byte to 0, and the
  // check for 7 below would fail.
  dark[65536] = 9;
  SubtractDarkfield(frame.data(), dark.data(), 65536);
  for (std::size_t i = 0; i < 65536; ++i) {
    const int f = static_cast<int>(i >> 8);
    const int d = static_cast<int>(i & 255);
    // ASSERT stops at the first mismatch and names the frame and dark values, instead of reporting
    // up to 65,536 failures.
    ASSERT_EQ(frame[i], f > d ? f - d : 0) << "frame " << f << ", dark " << d;
  }
  EXPECT_EQ(frame[65536], 7);
}

}  // namespace
