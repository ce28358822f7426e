// 8-bit BMP frame files.
#include "station/bmp8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/imaging.h"
#include "station/file_bytes.h"
#include "station/file_replacement.h"

AllocationHook Bmp8Allocate = std::malloc;

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
// The header fields that ReadBmp8 uses end with the compression at byte 34.
constexpr std::uint32_t MinPixelOffset = 34;
// Limits of a file read with strict 0: the side of a frame and its pixels.
constexpr std::int32_t MaxSide = 65535;
constexpr std::int64_t MaxPixels = std::int64_t{1} << 30;

bool IsFrameSize(std::int32_t width, std::int32_t height) {
  return (width == FullPalWidth && height == FullPalHeight) ||
         (width == FullNtscWidth && height == FullNtscHeight) ||
         (width == HalfPalWidth && height == HalfPalHeight) ||
         (width == HalfNtscWidth && height == HalfNtscHeight);
}

// Zero bytes after each row of `width` bytes, so that rows take a multiple
// of 4 bytes.
std::size_t RowPadding(std::size_t width) { return (4 - width % 4) % 4; }

// Size of the file WriteBmp8 writes (and the imaging layer exports) for a
// frame of width x height, bytes.
std::uint64_t Bmp8FileSize(std::size_t width, std::size_t height) {
  return Bmp8PixelOffset + static_cast<std::uint64_t>(width + RowPadding(width)) * height;
}

// Reads the header of `file` up to its pixels (at most the 1078 bytes of the
// layout, skipping the rest) and checks it; gives the size in *width and
// *height.
bool ReadBmp8Header(std::FILE* file, int strict, std::int32_t* width, std::int32_t* height) {
  std::uint8_t header[Bmp8PixelOffset];
  if (std::fread(header, 1, FileHeaderSize, file) != FileHeaderSize || header[0] != 'B' || header[1] != 'M') {
    return false;
  }
  const std::uint32_t pixelOffset = GetLeU32(header + 10);
  if (pixelOffset < MinPixelOffset) return false;
  const std::size_t end = pixelOffset < Bmp8PixelOffset ? pixelOffset : Bmp8PixelOffset;
  if (std::fread(header + FileHeaderSize, 1, end - FileHeaderSize, file) != end - FileHeaderSize) {
    return false;
  }
  if (pixelOffset > end && std::fseek(file, static_cast<long>(pixelOffset), SEEK_SET) != 0) return false;
  *width = GetLeI32(header + 18);
  *height = GetLeI32(header + 22);
  if (strict != 0) {
    return IsFrameSize(*width, *height) && GetLeU16(header + 26) == 1 && GetLeU16(header + 28) == 8 &&
           GetLeU32(header + 30) == 0;
  }
  return *width > 0 && *height > 0 && *width <= MaxSide && *height <= MaxSide &&
         std::int64_t{*width} * *height <= MaxPixels;
}

// Reads the bottom-up rows after the header into `pixels` (top-down).
bool ReadBmp8Rows(std::FILE* file, std::size_t width, std::size_t height, unsigned char* pixels) {
  const std::size_t pad = RowPadding(width);
  unsigned char padding[4];
  for (std::size_t row = height; row-- > 0;) {
    if (std::fread(pixels + row * width, 1, width, file) != width) return false;
    // The padding of the last row may be missing; nothing is lost then.
    if (pad > 0 && std::fread(padding, 1, pad, file) != pad && row > 0) return false;
  }
  return true;
}

}  // namespace

unsigned char* ReadBmp8(const char* fileName, int strict, int* width, int* height) {
  std::FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) return nullptr;
  std::int32_t fileWidth = 0;
  std::int32_t fileHeight = 0;
  unsigned char* pixels = nullptr;
  if (ReadBmp8Header(file, strict, &fileWidth, &fileHeight)) {
    const auto w = static_cast<std::size_t>(fileWidth);
    const auto h = static_cast<std::size_t>(fileHeight);
    pixels = static_cast<unsigned char*>(Bmp8Allocate(w * h));
    if (pixels != nullptr && !ReadBmp8Rows(file, w, h, pixels)) {
      std::free(pixels);
      pixels = nullptr;
    }
  }
  std::fclose(file);
  if (pixels != nullptr) {
    *width = fileWidth;
    *height = fileHeight;
  }
  return pixels;
}

int WriteBmp8(const char* fileName, int width, int height, const unsigned char* pixels) {
  if (fileName == nullptr || pixels == nullptr || width < 1 || height < 1) return 0;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::uint64_t fileSize = Bmp8FileSize(w, h);
  if (fileSize > UINT32_MAX) return 0;  // the size field cannot hold it

  std::uint8_t header[Bmp8PixelOffset] = {'B', 'M'};
  PutLeU32(header + 2, static_cast<std::uint32_t>(fileSize));
  PutLeU32(header + 10, Bmp8PixelOffset);
  PutLeU32(header + 14, InfoHeaderSize);
  PutLeU32(header + 18, static_cast<std::uint32_t>(width));
  PutLeU32(header + 22, static_cast<std::uint32_t>(height));  // positive: bottom row first
  PutLeU16(header + 26, 1);
  PutLeU16(header + 28, 8);
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint8_t* entry = header + FileHeaderSize + InfoHeaderSize + 4 * i;
    entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
  }

  Replacement replacement;
  if (!BeginReplacement(fileName, fileSize, &replacement)) return 0;
  std::FILE* file = replacement.File;
  bool written = true;
  WriteReplacement(file, header, sizeof header, &written);
  const std::uint8_t zeros[4] = {};
  const std::size_t pad = RowPadding(w);
  for (std::size_t row = h; row-- > 0 && written;) {
    WriteReplacement(file, pixels + row * w, w, &written);
    WriteReplacement(file, zeros, pad, &written);
  }
  return FinishReplacement(&replacement, written, fileName, fileSize);
}

int HalveBmpFile(long system, const char* sourceFile, const char* destFile) {
  const long source = MbufImport(sourceFile, ImagingFileBmp, ImagingImportNewBuffer, system, nullptr);
  if (source == 0) return 0;
  const long width = MbufInquire(source, ImagingSizeX, nullptr);
  const long height = MbufInquire(source, ImagingSizeY, nullptr);
  if (MbufInquire(source, ImagingSizeBand, nullptr) != 1 ||
      MbufInquire(source, ImagingSizeBit, nullptr) != 8 ||
      !IsFrameSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
    MbufFree(source);
    return -1;
  }
  if (width == HalfPalWidth || width == HalfNtscWidth) {
    MbufFree(source);
    return -2;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  auto* pixels = static_cast<std::uint8_t*>(Bmp8Allocate(w * h));
  if (pixels == nullptr) {
    MbufFree(source);
    return 0;
  }
  MbufGet(source, pixels);
  MbufFree(source);

  // In place: the top-left pixel of each 2 x 2 block; every target index is
  // at most its source index, so no pixel is overwritten before it is used.
  const std::size_t halfWidth = w / 2;
  const std::size_t halfHeight = h / 2;
  for (std::size_t i = 0; i < halfHeight; ++i) {
    for (std::size_t j = 0; j < halfWidth; ++j) pixels[i * halfWidth + j] = pixels[2 * i * w + 2 * j];
  }

  const std::uint64_t halfSize = Bmp8FileSize(halfWidth, halfHeight);
  Replacement replacement;
  const long half = BeginReplacement(destFile, halfSize, &replacement)
                        ? MbufAlloc2d(system, static_cast<long>(halfWidth), static_cast<long>(halfHeight),
                                      ImagingType8Bit, ImagingAttrImage, nullptr)
                        : 0;
  if (half == 0) {
    AbandonReplacement(&replacement);
    std::free(pixels);
    return 0;
  }
  // The export writes the new file by its name; it reports nothing, so its
  // size tells whether it was written in full.
  const bool handedOver = HandOverReplacement(&replacement);
  MbufPut(half, pixels);
  std::free(pixels);
  if (handedOver) MbufExport(replacement.Path.c_str(), ImagingFileBmp, half);
  MbufFree(half);
  return FinishReplacement(&replacement, handedOver, destFile, halfSize);
}
