// Input mask reader.
#include "station/input_mask.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/globals.h"
#include "station/file_bytes.h"
#include "tool/console/messages.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
// Room for the information header and the colour table: everything between
// the file header and the pixels up to this size is read, the rest skipped.
constexpr std::size_t HeaderBufferSize = 1100;
// Smallest information header that carries the fields read here.
constexpr std::uint32_t MinInfoHeaderSize = 40;

void ReportUnsupported() {
  ReportMessage("\nERROR: Input mask '%s' is not a supported BMP file type!\n", InputMaskFileName);
  ReportMessage("       An uncompressed b/w Windows-BMP-File of %i x %i pixels is expected.\n", ImageWidth,
                ImageHeight);
}

int BlueGreenRedSum(const std::uint8_t* entry) { return entry[0] + entry[1] + entry[2]; }

// Reads the header of `file` (positioned after the file header, whose pixel
// offset is `pixelOffset`) and leaves the file at the pixel data.  Gives the
// "on" value of a set bit in *on.  Returns false for a file that is not
// supported.
bool ReadMaskHeader(std::FILE* file, std::uint32_t pixelOffset, std::uint8_t* header, int* on) {
  // Between the file header and the pixels; the colour table lies behind
  // the information header, whose size is its first field.
  const std::size_t between = pixelOffset > FileHeaderSize ? pixelOffset - FileHeaderSize : 0;
  const std::size_t wanted = between < HeaderBufferSize ? between : HeaderBufferSize;
  if (std::fread(header, 1, wanted, file) != wanted || wanted < MinInfoHeaderSize) return false;
  if (between > wanted && std::fseek(file, static_cast<long>(pixelOffset), SEEK_SET) != 0) return false;
  const std::uint32_t infoSize = GetLeU32(header);
  if (infoSize < MinInfoHeaderSize || infoSize > wanted || wanted - infoSize < 8) return false;
  const std::int32_t width = GetLeI32(header + 4);
  const std::int32_t height = GetLeI32(header + 8);
  const std::uint16_t planes = GetLeU16(header + 12);
  const std::uint16_t bits = GetLeU16(header + 14);
  const std::uint32_t compression = GetLeU32(header + 16);
  *on = BlueGreenRedSum(header + infoSize + 4) > BlueGreenRedSum(header + infoSize) ? 255 : 0;
  return width == ImageWidth && height == ImageHeight && width > 0 && height > 0 && planes == 1 &&
         bits == 1 && compression == 0;
}

// Unpacks the 1-bit rows in `work` to bytes in place (from the last pixel
// back, so no packed byte is overwritten before it is used) and turns the
// rows top-down.
void UnpackMask(std::uint8_t* work, int width, int height, int on) {
  const auto off = static_cast<std::uint8_t>(255 - on);
  for (long i = static_cast<long>(width) * height - 1; i >= 0; --i) {
    const bool set = ((work[i / 8] >> (7 - i % 8)) & 1) != 0;
    work[i] = set ? static_cast<std::uint8_t>(on) : off;
  }
  const auto rowBytes = static_cast<std::size_t>(width);
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* top = work + static_cast<std::size_t>(y) * rowBytes;
    std::uint8_t* bottom = work + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    for (std::size_t x = 0; x < rowBytes; ++x) {
      const std::uint8_t swap = top[x];
      top[x] = bottom[x];
      bottom[x] = swap;
    }
  }
}

// Non-zero when fewer than half of the pixels of the central half (rows and
// columns from a quarter to three quarters) are usable.
bool CentreMostlyMasked(const std::uint8_t* mask, int width, int height) {
  long usable = 0;
  for (int y = height / 4; y < 3 * height / 4; ++y) {
    for (int x = width / 4; x < 3 * width / 4; ++x) {
      if (mask[static_cast<long>(y) * width + x] >= 128) ++usable;
    }
  }
  return usable < static_cast<long>(width) * height / 8;
}

}  // namespace

int InitInputMask(unsigned char* mask, unsigned char* work) {
  ReportMessage("Reading input mask ... ");
  std::FILE* file = std::fopen(InputMaskFileName, "rb");
  if (file == nullptr) {
    ReportMessage("\nERROR: Could not open input mask '%s' for read!\n", InputMaskFileName);
    return 0;
  }
  auto* header = static_cast<std::uint8_t*>(std::malloc(HeaderBufferSize));
  if (header == nullptr) {
    std::fclose(file);
    ReportMessage("\nERROR: Could not allocate memory in InitInputMask.\n");
    return 0;
  }
  std::uint8_t fileHeader[FileHeaderSize];
  if (std::fread(fileHeader, 1, FileHeaderSize, file) != FileHeaderSize || fileHeader[0] != 'B' ||
      fileHeader[1] != 'M') {
    std::free(header);
    std::fclose(file);
    ReportMessage("\nERROR: Input mask '%s' is not a BMP file!\n", InputMaskFileName);
    return 0;
  }
  int on = 0;
  const bool supported = ReadMaskHeader(file, GetLeU32(fileHeader + 10), header, &on);
  std::free(header);
  if (!supported) {
    std::fclose(file);
    ReportUnsupported();
    return 0;
  }

  const int width = ImageWidth;
  const int height = ImageHeight;
  const std::size_t packedBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 8;
  const std::size_t got = std::fread(work, 1, packedBytes, file);
  std::fclose(file);
  if (got < packedBytes) {
    ReportMessage("\nERROR: Could not read enough data from '%s'!\n", InputMaskFileName);
    return 0;
  }
  UnpackMask(work, width, height, on);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::memcpy(mask, work, pixels);

  if (CentreMostlyMasked(mask, width, height)) {
    ReportMessage("\nWARNING: Input mask file '%s' was inverted!\n", InputMaskFileName);
    for (std::size_t i = 0; i < pixels; ++i) mask[i] = static_cast<unsigned char>(255 - mask[i]);
  } else {
    ReportMessage("ok!\n");
  }
  return 1;
}
