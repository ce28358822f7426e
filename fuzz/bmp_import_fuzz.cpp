// BMP import on arbitrary files, with the inquiries, and the export of what
// was imported read back.
//
// Checked: the inquiry of the file's headers gives the imported buffer's
// size, bands and bits, and 0 for a refused file; a refused file creates no
// buffer; an imported one has sides of 1
// to 65535 pixels, one band of 1, 4 or 8 bits or three bands of 8 bits,
// every pixel within its bit depth, and no more pixels than the file can
// hold; its export is an 8-bit (one band) or 24-bit (three bands) file of
// exactly the layout's length that imports again with the same size, bands
// and pixels; afterwards only the application and the system are alive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "support/fuzz_support.h"
#include "support/imaging_session.h"

namespace {

struct Fixture {
  std::string input = ScratchDirectory() + "/input.bmp";
  std::string exported = ScratchDirectory() + "/exported.bmp";
  long system = TheImagingSession().system;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

struct Shape {
  int width, height, bands, bits;
};

Shape Inquire(long buffer) {
  Shape shape{};
  FUZZ_CHECK(MbufInquire(buffer, ImagingSizeX, &shape.width) == shape.width);
  FUZZ_CHECK(MbufInquire(buffer, ImagingSizeY, &shape.height) == shape.height);
  FUZZ_CHECK(MbufInquire(buffer, ImagingSizeBand, &shape.bands) == shape.bands);
  FUZZ_CHECK(MbufInquire(buffer, ImagingSizeBit, &shape.bits) == shape.bits);
  return shape;
}

Shape InquireDisk(const std::string& path) {
  Shape shape{};
  FUZZ_CHECK(MbufDiskInquire(path.c_str(), ImagingSizeX, &shape.width) == shape.width);
  FUZZ_CHECK(MbufDiskInquire(path.c_str(), ImagingSizeY, &shape.height) == shape.height);
  FUZZ_CHECK(MbufDiskInquire(path.c_str(), ImagingSizeBand, &shape.bands) == shape.bands);
  FUZZ_CHECK(MbufDiskInquire(path.c_str(), ImagingSizeBit, &shape.bits) == shape.bits);
  return shape;
}

std::vector<std::uint8_t> Pixels(long buffer, const Shape& shape) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(shape.width) *
                                   static_cast<std::size_t>(shape.height) *
                                   static_cast<std::size_t>(shape.bands));
  MbufGet(buffer, pixels.data());
  return pixels;
}

// Length of the file MbufExport writes: headers, the grey palette of a
// one-band buffer, rows padded to four bytes.
std::size_t ExportedLength(const Shape& shape) {
  const std::size_t rowBytes =
      (static_cast<std::size_t>(shape.bands) * static_cast<std::size_t>(shape.width) + 3) / 4 * 4;
  return 14 + 40 + (shape.bands == 1 ? 1024 : 0) + rowBytes * static_cast<std::size_t>(shape.height);
}

std::size_t FileLength(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fclose(file);
  return length < 0 ? 0 : static_cast<std::size_t>(length);
}

void CheckExportReadsBack(const Fixture& fixture, long buffer, const Shape& shape,
                          const std::vector<std::uint8_t>& pixels) {
  std::remove(fixture.exported.c_str());
  MbufExport(fixture.exported.c_str(), ImagingFileBmp, buffer);
  FUZZ_CHECK(FileLength(fixture.exported) == ExportedLength(shape));
  const long again =
      MbufImport(fixture.exported.c_str(), ImagingFileBmp, ImagingImportNewBuffer, fixture.system, nullptr);
  FUZZ_CHECK(again != 0);
  const Shape reread = Inquire(again);
  FUZZ_CHECK(reread.width == shape.width && reread.height == shape.height && reread.bands == shape.bands);
  // Palette indices of 1 and 4 bits come back as the 8-bit grey levels they are.
  FUZZ_CHECK(reread.bits == 8);
  FUZZ_CHECK(Pixels(again, reread) == pixels);
  MbufFree(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& fixture = TheFixture();
  const long alive = ImagingLiveObjects();
  FUZZ_CHECK(alive == 2);
  WriteInputFile(fixture.input, data, size);

  long id = -1;
  const long buffer =
      MbufImport(fixture.input.c_str(), ImagingFileBmp, ImagingImportNewBuffer, fixture.system, &id);
  FUZZ_CHECK(id == buffer);
  // The headers alone tell what the import gives: the same shape, or 0.
  const Shape onDisk = InquireDisk(fixture.input);
  if (buffer == 0) {
    FUZZ_CHECK(onDisk.width == 0 && onDisk.height == 0 && onDisk.bands == 0 && onDisk.bits == 0);
    FUZZ_CHECK(ImagingLiveObjects() == alive);
    return 0;
  }

  const Shape shape = Inquire(buffer);
  FUZZ_CHECK(onDisk.width == shape.width && onDisk.height == shape.height && onDisk.bands == shape.bands &&
             onDisk.bits == shape.bits);
  FUZZ_CHECK(shape.width >= 1 && shape.width <= 65535 && shape.height >= 1 && shape.height <= 65535);
  FUZZ_CHECK((shape.bands == 1 && (shape.bits == 1 || shape.bits == 4 || shape.bits == 8)) ||
             (shape.bands == 3 && shape.bits == 8));
  // Every pixel comes from the file's bytes: at least bits / 8 bytes each.
  const auto pixelCount = static_cast<std::uint64_t>(shape.width) * static_cast<std::uint64_t>(shape.height);
  FUZZ_CHECK(pixelCount * static_cast<std::uint64_t>(shape.bands * shape.bits) <= 8ULL * size);

  const std::vector<std::uint8_t> pixels = Pixels(buffer, shape);
  const int levels = 1 << shape.bits;
  FUZZ_CHECK(std::all_of(pixels.begin(), pixels.end(), [levels](std::uint8_t v) { return v < levels; }));

  CheckExportReadsBack(fixture, buffer, shape, pixels);
  MbufFree(buffer);
  FUZZ_CHECK(ImagingLiveObjects() == alive);
  return 0;
}
