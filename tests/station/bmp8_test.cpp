// 8-bit BMP frame files: the files WriteBmp8 writes byte for byte and in
// PIL, ReadBmp8 on files of PIL and ImageMagick, HalveBmpFile read back by
// PIL.
#include "station/bmp8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"
#include "platform/imaging_fixture.h"
#include "station/station_files.h"
#include "support/case_name.h"
#include "support/independent_tools.h"
#include "support/temp_dir.h"

namespace {

// Deterministic pixels where the i / 7 term breaks the 256-byte period of i * 37: pixel 0 is 0,
// pixel 1 is 37, pixel 7 is (259 + 1) % 256 = 4.
std::vector<std::uint8_t> Pattern(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % 256);
  return pixels;
}

// The file of the layout by BuildBmp: a 256-entry grey table at 54, pixels
// at 1078; the layout leaves the image size field (byte 34) 0.
std::string ExpectedFile(int width, int height, const std::vector<std::uint8_t>& pixels) {
  std::string file = BuildBmp({width, height, 8}, pixels);
  // Sets the field to 0 whatever BuildBmp put there, so the comparison requires WriteBmp8 to write
  // 0.
  PutLe(&file, 34, 0, 4);
  return file;
}

// Runs the describe command of the station_bmp.py data script; for the grey files here it prints
// PIL's mode and size, such as "L 384 288".
std::string Describe(const std::string& path) {
  return CommandOutput(DataScript("station_bmp.py") + " describe " + path);
}

// A freshly allocated array as a vector, released.
std::vector<std::uint8_t> Take(unsigned char* pixels, int width, int height) {
  // Copies width x height bytes, the unpadded frame.
  std::vector<std::uint8_t> copy(pixels,
                                 pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The buffer is released with std::free, so ReadBmp8 results must come from the allocator that
  // Bmp8Allocate names, which is std::malloc by default.
  std::free(pixels);
  return copy;
}

struct WriteCase {
  std::string name;
  int width;
  int height;
  std::size_t fileSize;  // 1078 + (width + padding) x height, by hand
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WrittenFiles : public ::testing::TestWithParam<WriteCase> {
 protected:
  TempDir dir_;
};

TEST_P(WrittenFiles, FollowTheLayoutAndReadInPilAsGrey) {
  const WriteCase& c = GetParam();
  const std::string path = dir_.File("frame.bmp");
  WriteFileBytes(path, std::string(300000, 'x'));  // an older, longer file is replaced
  const std::vector<std::uint8_t> pixels = Pattern(c.width, c.height);
  // A result of 1 is success; the refusals below return 0.
  ASSERT_EQ(WriteBmp8(path.c_str(), c.width, c.height, pixels.data()), 1);
  const std::string file = ReadFileBytes(path);
  EXPECT_EQ(file.size(), c.fileSize);
  EXPECT_EQ(file, ExpectedFile(c.width, c.height, pixels));
  // PIL must see the file as mode L, 8-bit grey, with the stated size.
  EXPECT_EQ(Describe(path), "L " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
  EXPECT_EQ(PilPixels(path), pixels);
  // Only the frame remains, so WriteBmp8 leaves no other file beside it.
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"frame.bmp"});
}

// Rows round up to a multiple of four bytes: 384 needs no padding, and 10 becomes 12, giving 1078
// + 12 x 7 = 1162 bytes.
INSTANTIATE_TEST_SUITE_P(Widths, WrittenFiles,
                         ::testing::Values(WriteCase{"Width384NoPadding", 384, 288, 1078 + 384 * 288},
                                           WriteCase{"Width10TwoPaddingBytes", 10, 7, 1078 + 12 * 7}),
                         CaseName());

TEST(WriteBmp8, NewFileGetsTheModeOfTheUmask) {
  TempDir dir;
  const std::string path = dir.File("frame.bmp");
  // The umask is process-wide, so it is restored right after the call, before any assertion can
  // end the test early.
  const mode_t old = ::umask(027);
  const int result = WriteBmp8(path.c_str(), 4, 2, Pattern(4, 2).data());
  ::umask(old);
  ASSERT_EQ(result, 1);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640U);  // 0666 less 027
}

TEST(WriteBmp8, UnusableArgumentsWriteNothing) {
  TempDir dir;
  const std::string path = dir.File("frame.bmp");
  const std::vector<std::uint8_t> pixels = Pattern(4, 4);
  // A zero width, a negative height, null pixels and a path in a missing directory each give 0,
  // and the check below shows that none of them leaves a file.
  EXPECT_EQ(WriteBmp8(path.c_str(), 0, 4, pixels.data()), 0);
  EXPECT_EQ(WriteBmp8(path.c_str(), 4, -1, pixels.data()), 0);
  EXPECT_EQ(WriteBmp8(path.c_str(), 4, 4, nullptr), 0);
  EXPECT_EQ(WriteBmp8(dir.File("no/such/dir.bmp").c_str(), 4, 4, pixels.data()), 0);
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(ReadBmp8, ReadsBackWhatWriteBmp8Wrote) {
  TempDir dir;
  const std::string path = dir.File("frame.bmp");
  const std::vector<std::uint8_t> pixels = Pattern(384, 288);
  ASSERT_EQ(WriteBmp8(path.c_str(), 384, 288, pixels.data()), 1);
  int width = 0;
  int height = 0;
  // The strict flag is 1 here: the 384 x 288 frame passes strict reading.
  unsigned char* read = ReadBmp8(path.c_str(), 1, &width, &height);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(width, 384);
  EXPECT_EQ(height, 288);
  EXPECT_EQ(Take(read, width, height), pixels);
}

struct IndependentCase {
  std::string name;
  const char* scriptFile;
  int strict;
  int width;  // 0: refused
  int height;
};

void PrintTo(const IndependentCase& c, std::ostream* os) { *os << c.name; }

class IndependentFiles : public ::testing::TestWithParam<IndependentCase> {
 protected:
  TempDir dir_;
};

TEST_P(IndependentFiles, ReadAsPilReadsThemOrAreRefused) {
  const IndependentCase& c = GetParam();
  // An empty path means the script could not make the file; the assertion message names the tools
  // it needs.
  const std::string path = StationBmp(dir_, c.scriptFile);
  ASSERT_FALSE(path.empty()) << "python3-pil and ImageMagick are needed";
  int width = -1;
  int height = -1;
  unsigned char* pixels = ReadBmp8(path.c_str(), c.strict, &width, &height);
  // A refused file gives null and leaves both out-parameters at their starting -1; std::free of
  // null does nothing.
  if (c.width == 0) {
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    std::free(pixels);
    return;
  }
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_EQ(Take(pixels, width, height), PilPixels(path));
}

// Strict reading takes 384 x 288, 320 x 240 and 768 x 576 but refuses 400 x 300, which non-strict
// reading takes. The 10-pixel-wide file, with two padding bytes a row, is read here only without
// strict tests. Four-bit, RLE8 and colour files are refused.
INSTANTIATE_TEST_SUITE_P(Files, IndependentFiles,
                         ::testing::Values(IndependentCase{"PilGrey384", "grey384", 1, 384, 288},
                                           IndependentCase{"PilGrey320", "grey320", 1, 320, 240},
                                           IndependentCase{"PilGrey768", "grey768", 1, 768, 576},
                                           // Pixels at 246 behind a table of 48 colours: the indices.
                                           IndependentCase{"PilPalette48Colours", "palette48", 1, 384, 288},
                                           // A 124-byte header and 256 colours: pixels at 1162.
                                           IndependentCase{"MagickBmpPixelsPast1078", "magick8", 1, 384, 288},
                                           IndependentCase{"MagickFourBitRefused", "magick4", 1, 0, 0},
                                           IndependentCase{"MagickRle8Refused", "rle8", 1, 0, 0},
                                           IndependentCase{"PilColourRefused", "colour384", 1, 0, 0},
                                           IndependentCase{"Size400x300Refused", "grey400", 1, 0, 0},
                                           IndependentCase{"Size400x300NotStrict", "grey400", 0, 400, 300},
                                           IndependentCase{"PaddedRowsNotStrict", "grey10", 0, 10, 7}),
                         CaseName());

// Versions of the information header, by its size at byte 14.  Those of
// 40, 52, 56, 108 and 124 bytes hold the same fields up to byte 54 (52 adds
// the red, green and blue masks, 56 also the alpha mask, which an
// uncompressed file does not use; 108 and 124 add more behind them), so
// every reader of 8-bit frames takes them alike: ReadBmp8, and the imaging
// layer's import and header inquiry (which LoadDarkfield, HalveBmpFile and
// the tool's image use).  The 12-byte header of the oldest files (16-bit
// width and height at 18 and 20, 3-byte colours) is refused.
struct HeaderCase {
  std::string name;
  const char* scriptFile;  // file of station_bmp.py
  std::size_t masks;       // bytes of colour masks put in by hand behind its 40-byte header
  std::uint32_t infoSize;  // the information header's size in the file read
  bool read;               // false: refused
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// The 40-byte-header file `file` with `masks` bytes of colour masks
// inserted at byte 54, behind the information header: red 0x00FF0000,
// green 0x0000FF00, blue 0x000000FF and alpha 0xFF000000, 4 bytes each,
// little-endian, as many as fit.  The header's size at 14 becomes
// 40 + masks, and the file size at 2 and the pixel offset at 10 grow by
// masks; the colour table and the rows follow unchanged.
std::string WithColourMasks(const std::string& file, std::size_t masks) {
  // Four masks of four bytes each; substr(0, masks) keeps 12 bytes for red, green and blue, or 16
  // to add alpha.
  std::string extra(16, '\0');
  PutLe(&extra, 0, 0x00FF0000U, 4);
  PutLe(&extra, 4, 0x0000FF00U, 4);
  PutLe(&extra, 8, 0x000000FFU, 4);
  PutLe(&extra, 12, 0xFF000000U, 4);
  // The splice goes between the 54 bytes of file and information header and the colour table.
  std::string out = file.substr(0, 54) + extra.substr(0, masks) + file.substr(54);
  PutLe(&out, 2, static_cast<std::uint32_t>(out.size()), 4);
  // 1078 is 14 + 40 + 1024, where pixels start behind a 40-byte header and a 256-entry table, so
  // 12 bytes of masks put them at 1090.
  PutLe(&out, 10, 1078 + static_cast<std::uint32_t>(masks), 4);
  PutLe(&out, 14, 40 + static_cast<std::uint32_t>(masks), 4);
  return out;
}

std::uint32_t InfoHeaderSize(const std::string& file) {
  const auto* p = reinterpret_cast<const unsigned char*>(file.data()) + 14;
  // The top byte is widened to 32 bits before its shift, since 0xFF << 24 would not fit in an int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

class InformationHeaders : public ImagingTest, public ::testing::WithParamInterface<HeaderCase> {
 protected:
  TempDir dir_;
};

TEST_P(InformationHeaders, AreReadAlikeByEveryReaderOfEightBitFrames) {
  const HeaderCase& c = GetParam();
  std::string path = StationBmp(dir_, c.scriptFile);
  ASSERT_FALSE(path.empty()) << "python3-pil and ImageMagick are needed";
  // Only the 40-byte file gets masks, and its size is checked first because the splice at byte 54
  // relies on that header.
  if (c.masks > 0) {
    const std::string source = ReadFileBytes(path);
    ASSERT_EQ(InfoHeaderSize(source), 40U);
    path = dir_.File("masks.bmp");
    WriteFileBytes(path, WithColourMasks(source, c.masks));
  }
  // The header version must be the one the case names, or a different writer would test some other
  // version under this case's name.
  ASSERT_EQ(InfoHeaderSize(ReadFileBytes(path)), c.infoSize) << "the writer wrote another header";
  // In refused cases the import and the disk inquiry are expected to fail, so the imaging layer's
  // error printing is turned off.
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  int width = -1;
  int height = -1;
  unsigned char* pixels = ReadBmp8(path.c_str(), 1, &width, &height);
  // All three readers run before the verdict, so each is judged on the same file.
  const long buf = MbufImport(path.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
  const long inquiredWidth = MbufDiskInquire(path.c_str(), ImagingSizeX, nullptr);
  // In a refused case every reader gives nothing; the buffer is freed only if the import made one
  // anyway.
  if (!c.read) {
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(buf, 0);
    EXPECT_EQ(inquiredWidth, 0);
    std::free(pixels);
    if (buf != 0) MbufFree(buf);
    return;
  }
  // The pixels as ImageMagick reads them (PIL 9 reads neither 52 nor 56).
  const std::string grey = dir_.File("pixels.gray");
  // ImageMagick converts the file to raw 8-bit grey, which gives the reference pixels.
  ASSERT_EQ(RunQuietly("convert " + path + " -depth 8 gray:" + grey), 0);
  const std::vector<std::uint8_t> expected = FileBytes(grey);
  // 384 x 288 = 110592 bytes, one per pixel.
  ASSERT_EQ(expected.size(), 384U * 288U);

  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 384);
  EXPECT_EQ(height, 288);
  // EXPECT_TRUE with == reports only the message, not two vectors of 110592 bytes.
  EXPECT_TRUE(Take(pixels, width, height) == expected) << "ReadBmp8 gives other pixels";
  ASSERT_NE(buf, 0);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeX, nullptr), 384);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeY, nullptr), 288);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBand, nullptr), 1);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBit, nullptr), 8);
  EXPECT_TRUE(Pixels(buf) == expected) << "the import gives other pixels";
  MbufFree(buf);
  // The width taken from disk before the branch is checked only now, with height and depth.
  EXPECT_EQ(inquiredWidth, 384);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeY, nullptr), 288);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeBit, nullptr), 8);
}

INSTANTIATE_TEST_SUITE_P(Versions, InformationHeaders,
                         ::testing::Values(HeaderCase{"Pil40", "grey384", 0, 40, true},
                                           HeaderCase{"ByHand52WithColourMasks", "grey384", 12, 52, true},
                                           HeaderCase{"ByHand56WithAlphaMask", "grey384", 16, 56, true},
                                           HeaderCase{"MagickVersion4Of108", "magick8v4", 0, 108, true},
                                           HeaderCase{"MagickVersion5Of124", "magick8", 0, 124, true},
                                           HeaderCase{"MagickCore12Refused", "magick8core", 0, 12, false}),
                         CaseName());

// A grey file of width x height by BuildBmp with its pixels moved to
// `offset` (the bytes in between zero).
std::string FileWithPixelsAt(int width, int height, std::size_t offset) {
  // BuildBmp puts the rows at 1078; resize pads with zero bytes up to the offset. For 6 x 3 at
  // 5000, the three 8-byte rows make a file of 5024 bytes.
  std::string file = BuildBmp({width, height, 8}, Pattern(width, height));
  const std::string rows = file.substr(1078);
  file.resize(offset, '\0');
  PutLe(&file, 10, static_cast<std::uint32_t>(offset), 4);
  return file + rows;
}

struct DamageCase {
  std::string name;
  std::string file;
  int width;  // 0: refused
  int height;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Builds a 6 x 3 file, overwrites `bytes` little-endian bytes at `at` with `value`, and expects
// the file to be refused.
DamageCase Damaged(const std::string& name, std::size_t at, std::uint32_t value, int bytes) {
  std::string file = BuildBmp({6, 3, 8}, Pattern(6, 3));
  PutLe(&file, at, value, bytes);
  return {name, file, 0, 0};
}

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {
 protected:
  TempDir dir_;
};

TEST_P(DamagedFiles, AreRefusedWithoutStrictTests) {
  const DamageCase& c = GetParam();
  const std::string path = dir_.File("frame.bmp");
  WriteFileBytes(path, c.file);
  int width = -1;
  int height = -1;
  // Strict is 0, so these refusals come from the header and size checks alone.
  unsigned char* pixels = ReadBmp8(path.c_str(), 0, &width, &height);
  if (c.width == 0) {
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -1);
    std::free(pixels);
    return;
  }
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_EQ(Take(pixels, width, height), Pattern(c.width, c.height));
}

// The 34-byte header alone (no information header beyond the compression
// field), then 2 rows of 4 pixels, bottom row first.
std::string HeaderOf34Bytes() {
  // Keeps the 14-byte file header and the information header up to the compression field at bytes
  // 30-33. The offset at 10 becomes 34, so the rows start right behind it; 4 pixels need no
  // padding.
  std::string file = BuildBmp({4, 2, 8}, Pattern(4, 2)).substr(0, 34);
  PutLe(&file, 10, 34, 4);
  const std::vector<std::uint8_t> p = Pattern(4, 2);
  // BMP rows run bottom-up, so Pattern's second row (pixels 4-7) comes first.
  return file + std::string(p.begin() + 4, p.end()) + std::string(p.begin(), p.begin() + 4);
}

// The first two bytes are replaced; offset 33 is refused and 34 is read. Cutting at 600 ends
// inside the colour table, which runs to 1078; rows of 6 pad to 8, so 1078 + 24 - 3 leaves the
// last row 3 bytes short. Zero or negative width and a negative (top-down) height of -3 are
// refused, as is either side at 70000.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedFiles,
    ::testing::Values(
        DamageCase{"Signature", "BX" + BuildBmp({6, 3, 8}, Pattern(6, 3)).substr(2), 0, 0},
        Damaged("PixelOffset33", 10, 33, 4), DamageCase{"PixelOffset34", HeaderOf34Bytes(), 4, 2},
        DamageCase{"HeaderCutShort", BuildBmp({6, 3, 8}, Pattern(6, 3)).substr(0, 600), 0, 0},
        DamageCase{"PixelsCutShort", BuildBmp({6, 3, 8}, Pattern(6, 3)).substr(0, 1078 + 8 * 3 - 3), 0, 0},
        DamageCase{"PixelsAt5000", FileWithPixelsAt(6, 3, 5000), 6, 3}, Damaged("WidthZero", 18, 0, 4),
        Damaged("WidthNegative", 18, 0xFFFFFFFAU, 4), Damaged("TopDown", 22, 0xFFFFFFFDU, 4),
        Damaged("Width70000", 18, 70000, 4), Damaged("Height70000", 22, 70000, 4),
        // 65535 x 65535 pixels: each side allowed, the product not.
        DamageCase{"PixelsBeyond2To30",
                   [] {
                     // 65535 x 65535 = 4294836225 pixels, beyond 2^30 = 1073741824.
                     std::string file = BuildBmp({6, 3, 8}, Pattern(6, 3));
                     PutLe(&file, 18, 65535, 4);
                     PutLe(&file, 22, 65535, 4);
                     return file;
                   }(),
                   0, 0}),
    CaseName());

// A missing file gives null.
TEST(ReadBmp8, MissingFileAndFailedAllocationGiveNull) {
  TempDir dir;
  const std::string path = dir.File("frame.bmp");
  int width = -1;
  int height = -1;
  EXPECT_EQ(ReadBmp8(path.c_str(), 0, &width, &height), nullptr);
  ASSERT_EQ(WriteBmp8(path.c_str(), 384, 288, Pattern(384, 288).data()), 1);
  // The allocation hook is swapped for one that always fails, and std::malloc is restored before
  // any check so later tests allocate normally.
  Bmp8Allocate = [](std::size_t) -> void* { return nullptr; };
  unsigned char* pixels = ReadBmp8(path.c_str(), 1, &width, &height);
  Bmp8Allocate = std::malloc;
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
}

class HalveBmpFileTest : public ImagingTest {
 protected:
  // The PIL pixels of `halved` are those of `full` at (2x, 2y).
  static void ExpectTopLeftOfEachBlock(const std::vector<std::uint8_t>& full, int width, int height,
                                       const std::vector<std::uint8_t>& halved) {
    ASSERT_EQ(full.size(), static_cast<std::size_t>(width * height));
    ASSERT_EQ(halved.size(), full.size() / 4);
    // Halved pixel (x, y) sits at y x (width / 2) + x and must equal full pixel (2x, 2y) at 2y x
    // width + 2x: for width 768, (1, 1) compares halved index 385 with full index 1538.
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        ASSERT_EQ(halved[static_cast<std::size_t>(y * (width / 2) + x)],
                  full[static_cast<std::size_t>(2 * y * width + 2 * x)])
            << "at " << x << ", " << y;
      }
    }
  }

  TempDir dir_;
};

struct HalveCase {
  std::string name;
  const char* scriptFile;
  int width;
  int height;
};

void PrintTo(const HalveCase& c, std::ostream* os) { *os << c.name; }

class HalvedFrames : public HalveBmpFileTest, public ::testing::WithParamInterface<HalveCase> {};

TEST_P(HalvedFrames, HoldTheTopLeftPixelOfEachBlock) {
  const HalveCase& c = GetParam();
  const std::string source = StationBmp(dir_, c.scriptFile);
  ASSERT_FALSE(source.empty()) << "python3-pil is needed";
  const std::string dest = dir_.File("half.bmp");
  const std::string before = ReadFileBytes(source);
  // A result of 1 is success; the source file must come through byte for byte unchanged.
  ASSERT_EQ(HalveBmpFile(sys_, source.c_str(), dest.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(source), before);
  EXPECT_EQ(Describe(dest), "L " + std::to_string(c.width / 2) + " " + std::to_string(c.height / 2) + "\n");
  ExpectTopLeftOfEachBlock(PilPixels(source), c.width, c.height, PilPixels(dest));
  // Only the source and the half-size file remain; nothing else is left behind.
  EXPECT_EQ(DirectoryEntries(dir_.path()),
            (std::set<std::string>{std::string(c.scriptFile) + ".bmp", "half.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalvedFrames,
                         ::testing::Values(HalveCase{"Pal768x576", "grey768", 768, 576},
                                           HalveCase{"Ntsc640x480", "grey640", 640, 480}),
                         CaseName());

TEST_F(HalveBmpFileTest, SourceMayBeTheDestination) {
  const std::string path = StationBmp(dir_, "grey768");
  ASSERT_FALSE(path.empty()) << "python3-pil is needed";
  const std::vector<std::uint8_t> full = PilPixels(path);
  // Halving in place overwrites the file with the 384 x 288 result.
  ASSERT_EQ(HalveBmpFile(sys_, path.c_str(), path.c_str()), 1);
  EXPECT_EQ(Describe(path), "L 384 288\n");
  ExpectTopLeftOfEachBlock(full, 768, 576, PilPixels(path));
  // Writing in place leaves no other file behind.
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"grey768.bmp"});
  // Now at half resolution.
  EXPECT_EQ(HalveBmpFile(sys_, path.c_str(), path.c_str()), -2);
}

struct KeptCase {
  std::string name;
  const char* scriptFile;  // nullptr: no source file
  int result;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class NotHalved : public HalveBmpFileTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(NotHalved, LeaveTheDestinationAlone) {
  const KeptCase& c = GetParam();
  // With no script file the source is a path to missing.bmp, which is never created.
  const std::string source = StationBmpOr(dir_, c.scriptFile, "missing.bmp");
  ASSERT_FALSE(source.empty()) << "python3-pil and ImageMagick are needed";
  const std::string dest = dir_.File("half.bmp");
  WriteFileBytes(dest, "the destination");
  const std::set<std::string> entries = DirectoryEntries(dir_.path());
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  // Each refusal leaves the destination's bytes and the directory's entries as they were.
  EXPECT_EQ(HalveBmpFile(sys_, source.c_str(), dest.c_str()), c.result);
  EXPECT_EQ(ReadFileBytes(dest), "the destination");
  EXPECT_EQ(DirectoryEntries(dir_.path()), entries);
}

// Frames already at half size (384 x 288, 320 x 240) give -2; colour, 4-bit and 400 x 300 frames
// give -1; a missing source gives 0.
INSTANTIATE_TEST_SUITE_P(Files, NotHalved,
                         ::testing::Values(KeptCase{"HalfPal384x288", "grey384", -2},
                                           KeptCase{"HalfNtsc320x240", "grey320", -2},
                                           KeptCase{"Colour768x576", "colour768", -1},
                                           KeptCase{"FourBit768x576", "magick4full", -1},
                                           KeptCase{"Size400x300", "grey400", -1},
                                           KeptCase{"Missing", nullptr, 0}),
                         CaseName());

TEST_F(HalveBmpFileTest, FailedAllocationKeepsBothFiles) {
  const std::string path = StationBmp(dir_, "grey640");
  ASSERT_FALSE(path.empty()) << "python3-pil is needed";
  const std::string before = ReadFileBytes(path);
  // With source and destination the same, a failed allocation gives 0 and leaves the file
  // untouched, with no other file made.
  Bmp8Allocate = [](std::size_t) -> void* { return nullptr; };
  const int result = HalveBmpFile(sys_, path.c_str(), path.c_str());
  Bmp8Allocate = std::malloc;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"grey640.bmp"});
}

}  // namespace
