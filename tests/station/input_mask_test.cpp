// The input mask reader against masks written by PIL, ImageMagick and
// BuildBmp, with ImageMagick's grey rendering of each mask as the expected
// byte image.
#include "station/input_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/bmp_bytes.h"
#include "station/station_files.h"
#include "support/case_name.h"
#include "support/independent_tools.h"
#include "support/temp_dir.h"

namespace {

// The reader is run with the shared image size set to these values. The unsupported-file message
// names 384 x 288 as the expected size.
constexpr int Width = 384;
constexpr int Height = 288;
// Width is widened to size_t before the multiply, so Pixels is 384 x 288 = 110,592 computed in
// size_t.
constexpr std::size_t Pixels = static_cast<std::size_t>(Width) * Height;

// The shape of the masks of tests/data/station_bmp.py: masked are the top
// 30 rows, the left 50 columns and the rectangle x 150-199, y 100-129.
bool Masked(int x, int y) { return y < 30 || x < 50 || (x >= 150 && x < 200 && y >= 100 && y < 130); }

// Palette indices of that shape: 1 where masked.
std::vector<std::uint8_t> MaskedAsOne() {
  // One index per pixel, stored row after row at y * Width + x, so pixel (383, 287) is the last
  // element.
  std::vector<std::uint8_t> indices(Pixels);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) indices[static_cast<std::size_t>(y * Width + x)] = Masked(x, y) ? 1 : 0;
  }
  return indices;
}

// A 1-bit mask file by BuildBmp whose two colours are (blue, green, red) of
// `colour0` and `colour1` in each channel.
std::string MaskFile(const std::vector<std::uint8_t>& indices, std::uint8_t colour0, std::uint8_t colour1) {
  // BuildBmp's palette entries sit at bytes 54-57 and 58-61, each as blue, green, red, reserved.
  // Writing one value into the first three bytes of an entry makes that colour a grey, for example
  // 255 for white.
  std::string file = BuildBmp({Width, Height, 1}, indices);
  for (int channel = 0; channel < 3; ++channel) {
    file[static_cast<std::size_t>(54 + channel)] = static_cast<char>(colour0);
    file[static_cast<std::size_t>(58 + channel)] = static_cast<char>(colour1);
  }
  return file;
}

// The byte image expected from palette indices when a set bit gives `set`.
std::vector<std::uint8_t> ExpectedMask(const std::vector<std::uint8_t>& indices, std::uint8_t set) {
  // Set indices become `set` and clear ones become 255 - set. With set 0, masked pixels give 0 and
  // used pixels give 255.
  std::vector<std::uint8_t> mask(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i)
    mask[i] = indices[i] != 0 ? set : static_cast<std::uint8_t>(255 - set);
  return mask;
}

// Every test resets the shared settings on entry and exit, so ImageWidth, ImageHeight and
// InputMaskFileName do not carry over from one test to the next.
class InputMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    ImageWidth = Width;
    ImageHeight = Height;
    // The default file is mask.bmp in a fresh temporary directory. The Missing failure case
    // depends on nothing having been written there.
    UseFile(dir_.File("mask.bmp"));
  }
  void TearDown() override { ResetSharedSettings(); }

  void UseFile(const std::string& path) {
    // Strictly less leaves one byte for the terminating zero that strcpy writes. A failed ASSERT
    // here returns only from UseFile, not from the test.
    ASSERT_LT(path.size(), sizeof InputMaskFileName);
    std::strcpy(InputMaskFileName, path.c_str());
  }

  // Runs InitInputMask into mask_; its printed text in *output.
  int Read(std::string* output) {
    // -1 is neither the success value 1 nor the failure value 0, so a call that never ran cannot
    // pass.
    int result = -1;
    *output = StandardOutputOf([&] { result = InitInputMask(mask_.data(), work_.data()); });
    return result;
  }

  TempDir dir_;
  // 77 is neither 0 nor 255, so any pixel the reader leaves unwritten makes the mask comparison
  // fail.
  std::vector<std::uint8_t> mask_ = std::vector<std::uint8_t>(Pixels, 77);
  std::vector<std::uint8_t> work_ = std::vector<std::uint8_t>(Pixels);
};

struct IndependentMaskCase {
  std::string name;
  const char* scriptFile;  // station_bmp.py file, or nullptr for BuildBmp with white as colour 0
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const IndependentMaskCase& c, std::ostream* os) { *os << c.name; }

class IndependentMasks : public InputMaskTest, public ::testing::WithParamInterface<IndependentMaskCase> {};

TEST_P(IndependentMasks, EqualImageMagicksGreyRendering) {
  const IndependentMaskCase& c = GetParam();
  // An empty path means the tools needed to write the file are missing, as the assertion message
  // says.
  const std::string path = StationBmpOr(dir_, c.scriptFile, "mask.bmp");
  ASSERT_FALSE(path.empty()) << "python3-pil and ImageMagick are needed";
  // The script-free case writes BuildBmp's file with white as colour 0 and black as colour 1, so
  // index 1 (masked) is black.
  if (c.scriptFile == nullptr) WriteFileBytes(path, MaskFile(MaskedAsOne(), 255, 0));
  UseFile(path);
  const std::string grey = dir_.File("mask.gray");
  // convert writes one raw 8-bit grey byte per pixel, top row first, so the file must hold exactly
  // Pixels bytes.
  ASSERT_EQ(RunQuietly("convert " + path + " -depth 8 gray:" + grey), 0);
  const std::vector<std::uint8_t> expected = FileBytes(grey);
  ASSERT_EQ(expected.size(), Pixels);
  // These two checks fix the polarity. (0, 0) lies in the masked top 30 rows. (383, 287) has x >=
  // 200 and y >= 130, so it is outside every masked area.
  ASSERT_EQ(expected[0], 0) << "the top-left corner is masked in every file";
  ASSERT_EQ(expected[Pixels - 1], 255) << "the bottom-right corner is used in every file";

  std::string output;
  EXPECT_EQ(Read(&output), 1);
  EXPECT_EQ(output, "Reading input mask ... ok!\n");
  // The reader's output must equal ImageMagick's rendering byte for byte, with 0 for masked and
  // 255 for used.
  EXPECT_EQ(mask_, expected);
}

// The four cases are PIL mode 1, ImageMagick BMP3, ImageMagick with a 108-byte header, and
// BuildBmp with white as colour 0.
INSTANTIATE_TEST_SUITE_P(Files, IndependentMasks,
                         ::testing::Values(IndependentMaskCase{"PilModeOne", "mask_pil"},
                                           IndependentMaskCase{"MagickBmp3Bilevel", "mask_im3"},
                                           IndependentMaskCase{"MagickBmp108ByteHeader", "mask_imv"},
                                           IndependentMaskCase{"WhiteAsColourZero", nullptr}),
                         CaseName());

// Both palette entries are the same grey, so brightness cannot tell them apart. The test expects
// set bits to become 0 in that case.
TEST_F(InputMaskTest, ColoursOfEqualBrightnessGiveZeroForSetBits) {
  const std::vector<std::uint8_t> indices = MaskedAsOne();
  WriteFileBytes(InputMaskFileName, MaskFile(indices, 128, 128));
  std::string output;
  EXPECT_EQ(Read(&output), 1);
  EXPECT_EQ(output, "Reading input mask ... ok!\n");
  EXPECT_EQ(mask_, ExpectedMask(indices, 0));
}

TEST_F(InputMaskTest, PixelsFarBehindTheHeaderAreFound) {
  // Pixel data at byte 2000: the colours are read from the first 1100
  // bytes behind the file header, the gap is skipped.
  const std::vector<std::uint8_t> indices = MaskedAsOne();
  std::string file = MaskFile(indices, 255, 0);
  // Inserting 1,938 zero bytes at 62 moves the pixels from byte 62 to byte 2000. PutLe then writes
  // 2000 as the 4-byte little-endian pixel offset at byte 10.
  file.insert(62, std::string(2000 - 62, '\0'));
  PutLe(&file, 10, 2000, 4);
  WriteFileBytes(InputMaskFileName, file);
  std::string output;
  EXPECT_EQ(Read(&output), 1);
  EXPECT_EQ(output, "Reading input mask ... ok!\n");
  EXPECT_EQ(mask_, ExpectedMask(indices, 0));
}

// Central half: columns 96-287 and rows 72-215, 192 x 144 = 27,648 pixels;
// the mask is inverted when fewer than 384 x 288 / 8 = 13,824 are used.
std::vector<std::uint8_t> CentreUsedBy(int count) {
  // Starts all clear and sets pixels row by row from (96, 72), with n counting the pixels set. For
  // example, 13,824 fills 72 full rows of 192, which is rows 72-143.
  std::vector<std::uint8_t> indices(Pixels, 0);
  for (int y = 72, n = 0; y < 216; ++y) {
    // Once n reaches count the inner loop stops at once, and the remaining rows set nothing.
    for (int x = 96; x < 288 && n < count; ++x, ++n) indices[static_cast<std::size_t>(y * Width + x)] = 1;
  }
  return indices;
}

TEST_F(InputMaskTest, MaskedCentreIsInvertedWithAWarning) {
  // 13,823 used pixels is one below the 13,824 threshold. Colour 1 is white, so the used centre is
  // white, and after inversion its set bits become 0.
  const std::vector<std::uint8_t> indices = CentreUsedBy(13823);
  WriteFileBytes(InputMaskFileName, MaskFile(indices, 0, 255));
  std::string output;
  EXPECT_EQ(Read(&output), 1);
  EXPECT_EQ(output, std::string("Reading input mask ... \nWARNING: Input mask file '") + InputMaskFileName +
                        "' was inverted!\n");
  EXPECT_EQ(mask_, ExpectedMask(indices, 0));
}

TEST_F(InputMaskTest, HalfTheCentreUsedIsKept) {
  // 13,824 is not fewer than the threshold, so the white set bits stay at 255 and no warning is
  // printed.
  const std::vector<std::uint8_t> indices = CentreUsedBy(13824);
  WriteFileBytes(InputMaskFileName, MaskFile(indices, 0, 255));
  std::string output;
  EXPECT_EQ(Read(&output), 1);
  EXPECT_EQ(output, "Reading input mask ... ok!\n");
  EXPECT_EQ(mask_, ExpectedMask(indices, 255));
}

// Each kind selects the error text expected after "Reading input mask ... ".
enum class Failure { Open, NotBmp, Unsupported, ShortPixels };

struct FailureCase {
  std::string name;
  std::function<std::string()> file;  // content; null: no file
  Failure failure;
};

// The same file as the WhiteAsColourZero case, which the reader accepts.
std::string ValidMask() { return MaskFile(MaskedAsOne(), 255, 0); }

// The file is taken by value, so each case patches its own copy.
std::string Patched(std::string file, std::size_t at, std::uint32_t value, int bytes) {
  PutLe(&file, at, value, bytes);
  return file;
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class InputMaskFailures : public InputMaskTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InputMaskFailures, PrintTheirMessageAndFail) {
  const FailureCase& c = GetParam();
  // The Missing case writes nothing, so the fresh directory has no mask file.
  if (c.file) WriteFileBytes(InputMaskFileName, c.file());
  const std::string name = InputMaskFileName;
  std::string message;
  switch (c.failure) {
    case Failure::Open:
      message = "\nERROR: Could not open input mask '" + name + "' for read!\n";
      break;
    case Failure::NotBmp:
      message = "\nERROR: Input mask '" + name + "' is not a BMP file!\n";
      break;
    case Failure::Unsupported:
      message = "\nERROR: Input mask '" + name +
                "' is not a supported BMP file type!\n"
                "       An uncompressed b/w Windows-BMP-File of 384 x 288 pixels is expected.\n";
      break;
    case Failure::ShortPixels:
      message = "\nERROR: Could not read enough data from '" + name + "'!\n";
      break;
  }
  std::string output;
  // Every failure returns 0, and the printed text must match exactly, starting with the newline of
  // the message.
  EXPECT_EQ(Read(&output), 0);
  EXPECT_EQ(output, "Reading input mask ... " + message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, InputMaskFailures,
    ::testing::Values(
        FailureCase{"Missing", nullptr, Failure::Open},
        FailureCase{"NoSignature", [] { return Patched(ValidMask(), 0, 'X', 1); }, Failure::NotBmp},
        FailureCase{"ThirteenBytes", [] { return ValidMask().substr(0, 13); }, Failure::NotBmp},
        FailureCase{"FourBit",
                    [] {
                      // A 4-bit file with the right size and shape but the wrong depth.
                      return BuildBmp({Width, Height, 4}, MaskedAsOne());
                    },
                    Failure::Unsupported},
        FailureCase{"EightBit",
                    [] {
                      // An 8-bit file, likewise refused for its depth.
                      return BuildBmp({Width, Height, 8}, MaskedAsOne());
                    },
                    Failure::Unsupported},
        FailureCase{"Compressed", [] { return Patched(ValidMask(), 30, 1, 4); }, Failure::Unsupported},
        FailureCase{"TopDown",
                    [] {
                      // The fourth field asks BuildBmp for the TopDown layout of a 1-bit file.
                      return BuildBmp({Width, Height, 1, true}, MaskedAsOne());
                    },
                    Failure::Unsupported},
        FailureCase{"Size320x240",
                    [] {
                      // A 1-bit file of the wrong size. All-zero indices suffice, since only the
                      // size is at fault.
                      return BuildBmp({320, 240, 1}, std::vector<std::uint8_t>(320 * 240));
                    },
                    Failure::Unsupported},
        FailureCase{"TwoPlanes", [] { return Patched(ValidMask(), 26, 2, 2); }, Failure::Unsupported},
        // A 12-byte header has other fields at the places read.
        FailureCase{"HeaderOf12Bytes", [] { return Patched(ValidMask(), 14, 12, 4); }, Failure::Unsupported},
        // Pixels at 40: inside the information header.
        FailureCase{"PixelOffset40", [] { return Patched(ValidMask(), 10, 40, 4); }, Failure::Unsupported},
        // Pixels at 58: colour 1 (bytes 58-61) is never read.
        FailureCase{"PixelOffset58", [] { return Patched(ValidMask(), 10, 58, 4); }, Failure::Unsupported},
        FailureCase{"CutInTheHeader", [] { return ValidMask().substr(0, 40); }, Failure::Unsupported},
        FailureCase{"CutInThePixels", [] { return ValidMask().substr(0, ValidMask().size() - 1); },
                    Failure::ShortPixels}),
    CaseName());

}  // namespace
