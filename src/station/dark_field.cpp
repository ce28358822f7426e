// Dark field loading and subtraction.
#include "station/dark_field.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/imaging.h"
#include "station/file_bytes.h"
#include "tool/console/messages.h"

namespace {

// The file header and the information header up to the compression field.
constexpr std::size_t HeaderBytes = 34;
constexpr std::size_t ReservedAt = 6;
constexpr std::size_t CompressionAt = 30;

void WarnUnsupported(const char* fileName, int width, int height) {
  ReportMessage("\nWARNING: Darkfield '%s' is not a supported BMP file type!\n", fileName);
  ReportMessage("         An uncompressed 8-bit Windows-BMP-File of %i x %i pixels is expected.\n", width,
                height);
}

}  // namespace

int LoadDarkfield(long system, const char* fileName, int width, int height, unsigned char* pixels,
                  char* reserved1, char* reserved2) {
  // A BMP file whose rows are compressed (RLE, as ImageMagick writes
  // palette images by default) is a file of the wrong type, not one that
  // cannot be opened, though the imaging layer loads neither.
  bool compressed = false;
  if (std::FILE* file = std::fopen(fileName, "rb")) {
    std::uint8_t header[HeaderBytes];
    const std::size_t got = std::fread(header, 1, HeaderBytes, file);
    if (got > ReservedAt) *reserved1 = static_cast<char>(header[ReservedAt]);
    if (got > ReservedAt + 1) *reserved2 = static_cast<char>(header[ReservedAt + 1]);
    compressed =
        got == HeaderBytes && header[0] == 'B' && header[1] == 'M' && GetLeU32(header + CompressionAt) != 0;
    std::fclose(file);
  }

  const long buf = MbufImport(fileName, ImagingFileBmp, ImagingImportNewBuffer, system, nullptr);
  if (buf == 0) {
    if (compressed) {
      WarnUnsupported(fileName, width, height);
    } else {
      ReportMessage("\nWARNING: Could not open darkfield '%s' for read!\n", fileName);
    }
    return 0;
  }
  const long bufWidth = MbufInquire(buf, ImagingSizeX, nullptr);
  const long bufHeight = MbufInquire(buf, ImagingSizeY, nullptr);
  const long bits = MbufInquire(buf, ImagingSizeBit, nullptr);
  if (bufWidth != width || bufHeight != height || bits != 8) {
    MbufFree(buf);
    WarnUnsupported(fileName, width, height);
    return 0;
  }
  if (MbufInquire(buf, ImagingSizeBand, nullptr) == 1) {
    MbufGet(buf, pixels);
    MbufFree(buf);
    return 1;
  }
  // MbufGet delivers every band; a one-band copy takes the first only.
  const long first = MbufAlloc2d(system, width, height, ImagingType8Bit, ImagingAttrImage, nullptr);
  if (first == 0) {
    MbufFree(buf);
    ReportMessage("\nWARNING: Could not allocate memory for darkfield '%s'!\n", fileName);
    return 0;
  }
  MbufCopy(buf, first);
  MbufGet(first, pixels);
  MbufFree(first);
  MbufFree(buf);
  return 1;
}

void SubtractDarkfield(unsigned char* frame, const unsigned char* dark, int count) {
  // f - min(f, d) is f - d clamped at 0.  Taken in blocks of 16 bytes
  // through local copies: with a fixed trip count and no aliasing between
  // frame and dark to rule out, the compiler makes each block one vector
  // operation already at -O2 (pminub and psubb on x86-64).  The rest goes
  // byte by byte.
  constexpr int Block = 16;
  int i = 0;
  for (; i + Block <= count; i += Block) {
    unsigned char f[Block];
    unsigned char d[Block];
    std::memcpy(f, frame + i, Block);
    std::memcpy(d, dark + i, Block);
    for (int k = 0; k < Block; ++k) f[k] = static_cast<unsigned char>(f[k] - std::min(f[k], d[k]));
    std::memcpy(frame + i, f, Block);
  }
  for (; i < count; ++i) frame[i] = static_cast<unsigned char>(frame[i] - std::min(frame[i], dark[i]));
}
