// BMP import and export.  The files are built byte by byte from the
// format's published layout (bmp_bytes.h); the expected pixels are the ones
// put into them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bmp_bytes.h"
#include "platform/imaging.h"
#include "platform/imaging_fixture.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

// A pattern in which neighbouring pixels and rows differ, limited to the
// values that `bits` can hold (for 24 bits three values per pixel).
std::vector<std::uint8_t> Pattern(int width, int height, int bits) {
  const int values = bits == 24 ? 3 : 1;
  const int limit = bits == 24 ? 256 : 1 << bits;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * values));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % static_cast<std::size_t>(limit));
  }
  return pixels;
}

// The same pixels in the buffer's order: band after band (red, green, blue).
std::vector<std::uint8_t> Planar(const std::vector<std::uint8_t>& interleaved, int bands) {
  if (bands == 1) return interleaved;
  const std::size_t count = interleaved.size() / 3;
  std::vector<std::uint8_t> planar(interleaved.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t b = 0; b < 3; ++b) planar[b * count + i] = interleaved[3 * i + b];
  }
  return planar;
}

class BmpFile : public ImagingTest {
 protected:
  // Imports `bytes` written to a file; 0 when the layer refuses it.
  long Import(const std::string& bytes) {
    const std::string path = dir_.File("in.bmp");
    WriteFileBytes(path, bytes);
    return MbufImport(path.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
  }
  TempDir dir_;
};

struct ImportCase {
  BmpShape shape;
  int bands;
  int bits;
};

void PrintTo(const ImportCase& c, std::ostream* os) {
  *os << c.shape.bits << " bits " << c.shape.width << "x" << c.shape.height << (c.shape.topDown ? " top-down" : " bottom-up")
      << " header " << c.shape.infoSize;
  if (c.shape.colours >= 0) *os << " colours " << c.shape.colours;
}

class BmpImport : public BmpFile, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(BmpImport, GivesSizeBandsBitsAndPixels) {
  const ImportCase& c = GetParam();
  const std::vector<std::uint8_t> pixels = Pattern(c.shape.width, c.shape.height, c.shape.bits);
  long id = 0;
  const std::string path = dir_.File("in.bmp");
  WriteFileBytes(path, BuildBmp(c.shape, pixels));
  const long buf = MbufImport(path.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, &id);
  ASSERT_NE(buf, 0);
  EXPECT_EQ(id, buf);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeX, nullptr), c.shape.width);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeY, nullptr), c.shape.height);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBand, nullptr), c.bands);
  EXPECT_EQ(MbufInquire(buf, ImagingSizeBit, nullptr), c.bits);
  EXPECT_EQ(Pixels(buf), Planar(pixels, c.bands));
  MbufFree(buf);
  // The headers alone give the same answers.
  int value = -1;
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeX, &value), c.shape.width);
  EXPECT_EQ(value, c.shape.width);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeY, nullptr), c.shape.height);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeBand, nullptr), c.bands);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), ImagingSizeBit, nullptr), c.bits);
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpImport,
                         ::testing::Values(
                             // Widths whose rows need padding (9 and 13 bits, 5 and 7 nibbles,
                             // 5 bytes, 15 bytes) and whose rows fill whole words.
                             ImportCase{{9, 3, 1, false}, 1, 1}, ImportCase{{13, 4, 1, true}, 1, 1},
                             ImportCase{{32, 2, 1, false}, 1, 1}, ImportCase{{5, 3, 4, false}, 1, 4},
                             ImportCase{{7, 2, 4, true}, 1, 4}, ImportCase{{5, 3, 8, false}, 1, 8},
                             ImportCase{{384, 288, 8, false}, 1, 8}, ImportCase{{5, 3, 8, true}, 1, 8},
                             ImportCase{{5, 4, 24, false}, 3, 8}, ImportCase{{5, 4, 24, true}, 3, 8},
                             ImportCase{{4, 2, 24, false}, 3, 8},
                             // The 124-byte header of newer writers and a short colour table.
                             ImportCase{{6, 2, 8, false, 124}, 1, 8},
                             ImportCase{{6, 2, 8, false, 40, 16}, 1, 8},
                             ImportCase{{6, 2, 4, true, 124, 3}, 1, 4}),
                         PrintedName());

// Byte offsets of the header fields, and values that make a file unusable.
struct DamageCase {
  const char* name;
  std::size_t offset;
  int bytes;
  std::uint32_t value;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class BmpDamage : public BmpFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(BmpDamage, IsRefusedWithoutAnObject) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  std::string bytes = BuildBmp({8, 4, 8, false}, Pattern(8, 4, 8));  // 1078 + 32 bytes
  const long intact = Import(bytes);
  ASSERT_NE(intact, 0);
  MbufFree(intact);
  const DamageCase& c = GetParam();
  PutLe(&bytes, c.offset, c.value, c.bytes);
  EXPECT_EQ(Import(bytes), 0);
  EXPECT_EQ(MbufDiskInquire(dir_.File("in.bmp").c_str(), ImagingSizeX, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BmpDamage,
    ::testing::Values(DamageCase{"Signature", 0, 2, 0x4142}, DamageCase{"FileSizeBeyondEnd", 2, 4, 1111},
                      DamageCase{"OffsetBeyondEnd", 10, 4, 2000},
                      DamageCase{"OffsetInsideTable", 10, 4, 1000}, DamageCase{"OffsetCutsData", 10, 4, 1079},
                      DamageCase{"CoreHeader", 14, 4, 12}, DamageCase{"HeaderSizeZero", 14, 4, 0},
                      DamageCase{"HeaderSizeHuge", 14, 4, 0xffffff00}, DamageCase{"WidthZero", 18, 4, 0},
                      DamageCase{"WidthNegative", 18, 4, 0xfffffff8}, DamageCase{"WidthBeyondData", 18, 4, 9},
                      DamageCase{"WidthHuge", 18, 4, 0x7fffffff}, DamageCase{"HeightZero", 22, 4, 0},
                      DamageCase{"HeightMostNegative", 22, 4, 0x80000000},
                      DamageCase{"HeightBeyondData", 22, 4, 5}, DamageCase{"Planes", 26, 2, 2},
                      DamageCase{"Bits16", 28, 2, 16}, DamageCase{"Bits32", 28, 2, 32},
                      DamageCase{"BitsZero", 28, 2, 0}, DamageCase{"RunLengthCompressed", 30, 4, 1},
                      DamageCase{"BitFields", 30, 4, 3}, DamageCase{"ImageSizeTooSmall", 34, 4, 31},
                      DamageCase{"TooManyColours", 46, 4, 257}, DamageCase{"TooManyImportant", 50, 4, 300}),
    CaseName());

TEST_F(BmpFile, EveryTruncationIsRefused) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const BmpShape shapes[] = {{5, 3, 1, false}, {5, 3, 4, true}, {5, 3, 8, false, 124, 2}, {5, 3, 24, true}};
  for (const BmpShape& shape : shapes) {
    const std::string whole = BuildBmp(shape, Pattern(shape.width, shape.height, shape.bits));
    for (std::size_t length = 0; length < whole.size(); ++length) {
      ASSERT_EQ(Import(whole.substr(0, length)), 0) << shape.bits << " bits cut to " << length;
      ASSERT_EQ(MbufDiskInquire(dir_.File("in.bmp").c_str(), ImagingSizeY, nullptr), 0) << length;
    }
    const long buf = Import(whole);
    EXPECT_NE(buf, 0);
    MbufFree(buf);
  }
}

// Random damage to the headers: whatever loads must be a buffer whose size
// the file's data could hold; nothing may read past the data (the sanitizer
// build watches that).
TEST_F(BmpFile, RandomlyDamagedHeadersNeverReadPastTheData) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  std::mt19937 random(20210209);
  const BmpShape shapes[] = {{7, 3, 1, false}, {7, 3, 4, false, 40, 5}, {7, 3, 8, true, 124}, {7, 3, 24, false}};
  for (int round = 0; round < 3000; ++round) {
    const BmpShape& shape = shapes[round % 4];
    std::string bytes = BuildBmp(shape, Pattern(shape.width, shape.height, shape.bits));
    const int damaged = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < damaged; ++i) {
      const std::size_t at = random() % 64;
      bytes[at] = static_cast<char>(random() % 2 == 0 ? static_cast<int>(random() & 0xFF)
                                                      : bytes[at] ^ (1 << (random() % 8)));
    }
    if (random() % 3 == 0) bytes.resize(random() % bytes.size());
    const long buf = Import(bytes);
    if (buf == 0) continue;
    const long width = MbufInquire(buf, ImagingSizeX, nullptr);
    const long height = MbufInquire(buf, ImagingSizeY, nullptr);
    const long bits = MbufInquire(buf, ImagingSizeBit, nullptr) * MbufInquire(buf, ImagingSizeBand, nullptr);
    EXPECT_LE((width * bits + 31) / 32 * 4 * height, static_cast<long>(bytes.size())) << round;
    Pixels(buf);
    MbufFree(buf);
  }
}

// Bytes written into a pipe by a thread of their own, followed by zeros
// without end, until the reader closes it or `limit` bytes are written.
class EndlessPipe {
 public:
  EndlessPipe(std::string start, std::size_t limit) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    read_ = ends[0];
    writer_ = std::thread([this, start = std::move(start), limit, out = ends[1]] {
      // The reader's end goes away: a failed write, no SIGPIPE for the test.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::string chunk = start;
      while (written_ < limit) {
        if (chunk.empty()) chunk.assign(4096, '\0');
        const ssize_t n = write(out, chunk.data(), std::min(chunk.size(), limit - written_));
        if (n <= 0) break;
        written_ += static_cast<std::size_t>(n);
        chunk.erase(0, static_cast<std::size_t>(n));
      }
      close(out);
    });
  }
  ~EndlessPipe() { Close(); }
  EndlessPipe(const EndlessPipe&) = delete;
  EndlessPipe& operator=(const EndlessPipe&) = delete;

  // A name under which the reading end opens.
  std::string Path() const { return "/dev/fd/" + std::to_string(read_); }
  // Closes the reading end; returns the bytes written until then.
  std::size_t Close() {
    if (read_ >= 0) close(read_);
    read_ = -1;
    if (writer_.joinable()) writer_.join();
    return written_;
  }

 private:
  int read_ = -1;
  std::atomic<std::size_t> written_{0};
  std::thread writer_;
};

// A stream is read only up to the end of the last pixel row that its
// headers give, and from one that is no BMP file no more than the headers:
// what follows is never asked for.  The writer gets rid of at most the
// pipe's buffer (64 KiB) and a read-ahead of the stream beyond that.
TEST_F(BmpFile, AStreamIsReadOnlyAsFarAsItsHeadersSay) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  constexpr std::size_t kLimit = std::size_t{64} << 20;
  constexpr std::size_t kSlack = std::size_t{1} << 20;
  const std::vector<std::uint8_t> pixels = Pattern(384, 288, 8);
  const std::string image = BuildBmp({384, 288, 8}, pixels);
  {
    EndlessPipe pipe(image, kLimit);
    const long buf = MbufImport(pipe.Path().c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
    ASSERT_NE(buf, 0);
    EXPECT_EQ(Pixels(buf), pixels);
    MbufFree(buf);
    EXPECT_LT(pipe.Close(), image.size() + kSlack);
  }
  for (const bool import : {true, false}) {
    EndlessPipe zeros("", kLimit);
    if (import) {
      EXPECT_EQ(MbufImport(zeros.Path().c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr), 0);
    } else {
      EXPECT_EQ(MbufDiskInquire(zeros.Path().c_str(), ImagingSizeX, nullptr), 0);
    }
    EXPECT_LT(zeros.Close(), kSlack) << (import ? "import" : "inquiry");
  }
}

TEST_F(BmpFile, MissingFileAndUnknownFormatGiveZero) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  long id = -1;
  EXPECT_EQ(MbufImport(dir_.File("none.bmp").c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, &id), 0);
  EXPECT_EQ(id, 0);
  const std::string path = dir_.File("in.bmp");
  WriteFileBytes(path, BuildBmp({2, 2, 8}, Pattern(2, 2, 8)));
  EXPECT_EQ(MbufImport(path.c_str(), 2, ImagingImportNewBuffer, sys_, nullptr), 0);
  EXPECT_EQ(MbufImport(path.c_str(), ImagingFileBmp, 1, sys_, nullptr), 0);
  EXPECT_EQ(MbufImport(path.c_str(), ImagingFileBmp, ImagingImportNewBuffer, app_, nullptr), 0);
  EXPECT_EQ(MbufImport(dir_.path().c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr), 0);
  int value = -1;
  EXPECT_EQ(MbufDiskInquire(dir_.File("none.bmp").c_str(), ImagingSizeX, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(MbufDiskInquire(dir_.path().c_str(), ImagingSizeX, nullptr), 0);
  EXPECT_EQ(MbufDiskInquire(path.c_str(), 1234, nullptr), 0);
}

// The exported file, field by field against the published 8-bit layout:
// 14 + 40 header bytes, 256 grey entries, rows bottom-up padded to 4 bytes.
TEST_F(BmpFile, ExportWritesAnEightBitFileWithAGreyPalette) {
  const long buf = MbufAlloc2d(sys_, 5, 2, ImagingType8Bit, ImagingAttrImage, nullptr);
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 250, 251, 252, 253, 254};
  MbufPut(buf, pixels);
  const std::string path = dir_.File("out.bmp");
  MbufExport(path.c_str(), ImagingFileBmp, buf);
  const std::string bytes = ReadFileBytes(path);
  const std::size_t size = 1078 + 2 * 8;
  ASSERT_EQ(bytes.size(), size);
  std::string expected(54, '\0');
  expected[0] = 'B';
  expected[1] = 'M';
  PutLe(&expected, 2, static_cast<std::uint32_t>(size), 4);
  PutLe(&expected, 10, 1078, 4);
  PutLe(&expected, 14, 40, 4);
  PutLe(&expected, 18, 5, 4);
  PutLe(&expected, 22, 2, 4);
  PutLe(&expected, 26, 1, 2);
  PutLe(&expected, 28, 8, 2);
  PutLe(&expected, 34, 16, 4);
  for (int i = 0; i < 256; ++i) expected += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), '\0'};
  expected += std::string("\xfa\xfb\xfc\xfd\xfe\0\0\0", 8);  // bottom row first
  expected += std::string("\x01\x02\x03\x04\x05\0\0\0", 8);
  EXPECT_EQ(bytes, expected);
  MbufFree(buf);
}

TEST_F(BmpFile, ExportOfAChildAndOfAColourBufferReadsBack) {
  const std::vector<std::uint8_t> colour = Pattern(5, 3, 24);
  const long rgb = Import(BuildBmp({5, 3, 24}, colour));
  const long grey = MbufAlloc2d(sys_, 10, 6, ImagingType8Bit, ImagingAttrImage, nullptr);
  const std::vector<std::uint8_t> greyPixels = Pattern(10, 6, 8);
  MbufPut(grey, greyPixels.data());
  const long child = MbufChild2d(grey, 3, 2, 5, 3, nullptr);
  const std::string rgbPath = dir_.File("rgb.bmp");
  const std::string childPath = dir_.File("child.bmp");
  MbufExport(rgbPath.c_str(), ImagingFileBmp, rgb);
  MbufExport(childPath.c_str(), ImagingFileBmp, child);
  EXPECT_EQ(ReadFileBytes(rgbPath).size(), 54U + 3 * 16);  // 15 bytes per row, padded to 16

  const long rgbBack = MbufImport(rgbPath.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
  const long childBack = MbufImport(childPath.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
  EXPECT_EQ(Pixels(rgbBack), Planar(colour, 3));
  EXPECT_EQ(Pixels(childBack), Pixels(child));
  EXPECT_EQ(Pixels(child)[0], greyPixels[2 * 10 + 3]);
  for (const long buf : {childBack, rgbBack, child, grey, rgb}) MbufFree(buf);
}

TEST_F(BmpFile, ExportToAMissingDirectoryWritesNothing) {
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  const long buf = MbufAlloc2d(sys_, 4, 4, ImagingType8Bit, ImagingAttrImage, nullptr);
  const std::string path = dir_.File("missing/out.bmp");
  MbufExport(path.c_str(), ImagingFileBmp, buf);
  MbufExport(dir_.File("unknown.bmp").c_str(), ImagingFileBmp, buf + 100);
  EXPECT_TRUE(ReadFileBytes(path).empty());
  EXPECT_TRUE(ReadFileBytes(dir_.File("unknown.bmp")).empty());
  MbufFree(buf);
}

}  // namespace
