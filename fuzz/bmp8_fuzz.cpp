// 8-bit BMP frames on arbitrary files: ReadBmp8 with and without the strict
// tests, WriteBmp8 of what was read and its reading back, and HalveBmpFile
// into another file and in place.
//
// Input: the file.  When its width and height (bytes 18 and 22, the height
// taken without its sign) are those of a frame of the family, the file is
// lengthened with zero bytes up to the length that its file-size field
// (bytes 2-5) gives, if that is longer and at most 1 MiB: a frame of
// 768 x 576 or 640 x 480 pixels, the only ones that are halved, needs about
// 300 to 450 kB, which a short input can then describe.
//
// Checked against the file's bytes: ReadBmp8 succeeds exactly when the file
// has the signature, a pixel offset of at least 34, the header up to the
// pixel offset (or its first 1078 bytes), a size that the mode accepts and
// the pixel rows (the padding of the last row may be missing); it then gives
// the rows top-down, and leaves width and height untouched when it fails.
// WriteBmp8 writes exactly the documented layout, which ReadBmp8 reads back
// equal, strictly too for a frame size.  HalveBmpFile returns -1 for a file
// the imaging layer imports that is not one 8-bit band of a frame size, -2
// for a half-resolution frame, 0 for a file it does not import, and 1 for
// a full-resolution frame, whose destination then holds, as a strict 8-bit
// BMP of half the size, the top-left pixel of each 2 x 2 block.  The source
// is never changed, nor the destination unless halved, and no temporary file
// is left behind.  Afterwards only the application and the system are alive.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "station/bmp8.h"
#include "support/fuzz_support.h"
#include "support/imaging_session.h"

namespace {

constexpr std::size_t kMaxFileLength = std::size_t{1} << 20;
constexpr int kUntouchedSide = -3;
const std::string kMarker = "the destination before";

struct Fixture {
  std::string directory = ScratchDirectory();
  std::string input = directory + "/input.bmp";
  std::string written = directory + "/written.bmp";
  std::string half = directory + "/half.bmp";
  std::string inPlace = directory + "/in-place.bmp";
  long system = TheImagingSession().system;
  long alive = TheImagingSession().alive;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Length of the input file: no file of this run holds a frame of more pixels
// (the files written hold what was read from it), so a larger array cannot
// be filled and the allocator below refuses it at once (ReadBmp8 fails then
// as it would after reading).  This spares the runs arrays of up to 1 GiB.
std::size_t inputLength = 0;
void* AllocateWithinTheInput(std::size_t bytes) { return bytes > inputLength ? nullptr : std::malloc(bytes); }

bool IsFrameSize(std::int64_t width, std::int64_t height) {
  return (width == FullPalWidth && height == FullPalHeight) ||
         (width == FullNtscWidth && height == FullNtscHeight) ||
         (width == HalfPalWidth && height == HalfPalHeight) ||
         (width == HalfNtscWidth && height == HalfNtscHeight);
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows top-down
};

// What ReadBmp8 must give for the file; width 0 when it must fail.
Image ExpectedRead(const std::vector<std::uint8_t>& f, bool strict) {
  Image image;
  const std::size_t n = f.size();
  if (n < 14 || f[0] != 'B' || f[1] != 'M') return image;
  const std::uint64_t offset = U32(&f[10]);
  if (offset < 34 || n < std::min<std::uint64_t>(offset, Bmp8PixelOffset)) return image;
  const auto width = static_cast<std::int32_t>(U32(&f[18]));
  const auto height = static_cast<std::int32_t>(U32(&f[22]));
  if (strict) {
    if (!IsFrameSize(width, height) || U16(&f[26]) != 1 || U16(&f[28]) != 8 || U32(&f[30]) != 0) return image;
  } else if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
             std::int64_t{width} * height > (std::int64_t{1} << 30)) {
    return image;
  }
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  const std::uint64_t stride = (w + 3) / 4 * 4;
  if (n < offset + stride * (h - 1) + w) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(w * h);
  for (std::uint64_t y = 0; y < h; ++y) {
    std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(offset + (h - 1 - y) * stride), w,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w));
  }
  return image;
}

// Reads `path` through ReadBmp8 and compares with `expected`.
void CheckRead(const std::string& path, bool strict, const Image& expected) {
  int width = kUntouchedSide;
  int height = kUntouchedSide;
  unsigned char* pixels = ReadBmp8(path.c_str(), strict ? 1 : 0, &width, &height);
  if (expected.width == 0) {
    FUZZ_CHECK(pixels == nullptr && width == kUntouchedSide && height == kUntouchedSide);
    return;
  }
  FUZZ_CHECK(pixels != nullptr);
  FUZZ_CHECK(width == expected.width && height == expected.height);
  FUZZ_CHECK(std::memcmp(pixels, expected.pixels.data(), expected.pixels.size()) == 0);
  std::free(pixels);
}

// The documented layout of a frame as WriteBmp8 writes it.
std::vector<std::uint8_t> Layout(const Image& image) {
  const auto w = static_cast<std::size_t>(image.width);
  const auto h = static_cast<std::size_t>(image.height);
  const std::size_t stride = (w + 3) / 4 * 4;
  std::vector<std::uint8_t> out(1078 + stride * h);
  const auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  out[26] = 1;
  out[28] = 8;
  for (std::size_t i = 0; i < 256; ++i)
    out[54 + 4 * i] = out[55 + 4 * i] = out[56 + 4 * i] = static_cast<std::uint8_t>(i);
  for (std::size_t y = 0; y < h; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w), w,
                out.begin() + static_cast<std::ptrdiff_t>(1078 + (h - 1 - y) * stride));
  }
  return out;
}

void CheckWriteReadsBack(const Fixture& fixture, const Image& image) {
  std::remove(fixture.written.c_str());
  FUZZ_CHECK(WriteBmp8(fixture.written.c_str(), image.width, image.height, image.pixels.data()) == 1);
  FUZZ_CHECK(FileContents(fixture.written) == Layout(image));
  CheckRead(fixture.written, false, image);
  CheckRead(fixture.written, true, IsFrameSize(image.width, image.height) ? image : Image{});
}

// What HalveBmpFile must return for the file, and the halved frame for 1.
int ExpectedHalving(const Fixture& fixture, Image* half) {
  const long buffer =
      MbufImport(fixture.input.c_str(), ImagingFileBmp, ImagingImportNewBuffer, fixture.system, nullptr);
  if (buffer == 0) return 0;
  const long width = MbufInquire(buffer, ImagingSizeX, nullptr);
  const long height = MbufInquire(buffer, ImagingSizeY, nullptr);
  int result = 1;
  if (MbufInquire(buffer, ImagingSizeBand, nullptr) != 1 ||
      MbufInquire(buffer, ImagingSizeBit, nullptr) != 8 || !IsFrameSize(width, height)) {
    result = -1;
  } else if (width == HalfPalWidth || width == HalfNtscWidth) {
    result = -2;
  } else {
    std::vector<std::uint8_t> full(static_cast<std::size_t>(width * height));
    MbufGet(buffer, full.data());
    half->width = static_cast<int>(width / 2);
    half->height = static_cast<int>(height / 2);
    half->pixels.resize(full.size() / 4);
    for (long y = 0; y < half->height; ++y) {
      for (long x = 0; x < half->width; ++x) {
        half->pixels[static_cast<std::size_t>(y * half->width + x)] =
            full[static_cast<std::size_t>(2 * y * width + 2 * x)];
      }
    }
  }
  MbufFree(buffer);
  return result;
}

void CheckHalving(const Fixture& fixture, const std::vector<std::uint8_t>& file) {
  Image half;
  const int expected = ExpectedHalving(fixture, &half);
  const std::vector<std::uint8_t> marker(kMarker.begin(), kMarker.end());

  WriteInputFile(fixture.half, marker.data(), marker.size());
  const int entries = DirectoryEntryCount(fixture.directory);
  FUZZ_CHECK(HalveBmpFile(fixture.system, fixture.input.c_str(), fixture.half.c_str()) == expected);
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  FUZZ_CHECK(DirectoryEntryCount(fixture.directory) == entries);
  FUZZ_CHECK(FileContents(fixture.input) == file);
  if (expected == 1) {
    CheckRead(fixture.half, true, half);
  } else {
    FUZZ_CHECK(FileContents(fixture.half) == marker);
  }

  WriteInputFile(fixture.inPlace, file.data(), file.size());
  const int entriesInPlace = DirectoryEntryCount(fixture.directory);
  FUZZ_CHECK(HalveBmpFile(fixture.system, fixture.inPlace.c_str(), fixture.inPlace.c_str()) == expected);
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  FUZZ_CHECK(DirectoryEntryCount(fixture.directory) == entriesInPlace);
  if (expected == 1) {
    CheckRead(fixture.inPlace, true, half);
  } else {
    FUZZ_CHECK(FileContents(fixture.inPlace) == file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TheFixture();
  Bmp8Allocate = AllocateWithinTheInput;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& fixture = TheFixture();
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  std::vector<std::uint8_t> file(data, data + size);
  if (size >= 26) {
    const std::size_t claimed = U32(data + 2);
    const auto height = static_cast<std::int32_t>(U32(data + 22));
    if (IsFrameSize(static_cast<std::int32_t>(U32(data + 18)), height < 0 ? -std::int64_t{height} : height) &&
        claimed > size && claimed <= kMaxFileLength) {
      file.resize(claimed, 0);
    }
  }
  WriteInputFile(fixture.input, file.data(), file.size());
  inputLength = file.size();

  const Image image = ExpectedRead(file, false);
  CheckRead(fixture.input, false, image);
  CheckRead(fixture.input, true, ExpectedRead(file, true));
  if (image.width != 0) CheckWriteReadsBack(fixture, image);
  CheckHalving(fixture, file);
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  return 0;
}
