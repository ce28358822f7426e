// BMP files of the imaging layer.
//
// A BMP file is a 14-byte file header ("BM", file size, two reserved words,
// offset of the pixel data), an information header of at least 40 bytes
// (its size, width, height, planes, bits per pixel, compression, image
// size, two resolutions, colours used, important colours; later versions
// append fields that an uncompressed file does not need), for 1, 4 and 8
// bits a colour table of 4-byte entries (blue, green, red, 0), and the pixel
// rows, each padded to a multiple of 4 bytes.  A positive height stores the
// bottom row first, a negative one the top row first.  All numbers are
// little-endian.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_objects.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::size_t GreyPaletteSize = 256 * 4;
// Files above this size are refused rather than read into memory.
constexpr long MaxFileBytes = 1L << 30;
// Sides above this are refused; the layer's buffers are no larger.
constexpr std::int64_t MaxSide = 65535;

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t ReadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }

std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// The whole file, or false when it cannot be opened or read or is too large.
bool ReadWholeFile(const char* fileName, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) return false;
  bool ok = true;
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    if (bytes->size() + got > static_cast<std::size_t>(MaxFileBytes)) {
      ok = false;
      break;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

// The checked layout of a BMP file that the layer can load.
struct BmpLayout {
  std::int64_t width;
  std::int64_t height;  // rows, positive
  bool topDown;
  int bits;             // 1, 4, 8 or 24
  std::size_t pixelOffset;
  std::size_t rowBytes;
};

// Checks every header field and length against the file's bytes.
bool ParseBmpLayout(const std::vector<std::uint8_t>& file, BmpLayout* layout) {
  const std::size_t size = file.size();
  if (size < FileHeaderSize + InfoHeaderSize) return false;
  const std::uint8_t* p = file.data();
  if (p[0] != 'B' || p[1] != 'M') return false;
  // The file size field may be 0 (some writers leave it); more than the file
  // holds means the file was cut.
  const std::uint32_t declaredSize = ReadU32(p + 2);
  if (declaredSize > size) return false;
  const std::uint32_t pixelOffset = ReadU32(p + 10);
  const std::uint32_t infoSize = ReadU32(p + 14);
  // The 40-byte header and its later, longer versions; not the 12-byte
  // header of the oldest files, whose fields differ.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
    return false;
  }
  if (FileHeaderSize + infoSize > size) return false;

  const std::int64_t width = ReadI32(p + 18);
  const std::int64_t rawHeight = ReadI32(p + 22);
  const std::uint16_t planes = ReadU16(p + 26);
  const std::uint16_t bits = ReadU16(p + 28);
  const std::uint32_t compression = ReadU32(p + 30);
  const std::uint32_t imageSize = ReadU32(p + 34);
  const std::uint32_t coloursUsed = ReadU32(p + 46);
  const std::uint32_t importantColours = ReadU32(p + 50);

  const std::int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (width < 1 || width > MaxSide || height < 1 || height > MaxSide) return false;
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (compression != 0) return false;  // only uncompressed rows

  // Colour table: 2^bits entries unless fewer are declared; 24-bit files may
  // carry an optional table of up to 256 entries that nobody needs.
  const std::uint32_t maxColours = bits == 24 ? 256U : 1U << bits;
  if (coloursUsed > maxColours || importantColours > maxColours) return false;
  const std::uint32_t colours = bits == 24 ? coloursUsed : (coloursUsed == 0 ? maxColours : coloursUsed);
  const std::uint64_t tableEnd =
      FileHeaderSize + static_cast<std::uint64_t>(infoSize) + 4ULL * colours;
  if (pixelOffset < tableEnd || pixelOffset > size) return false;

  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t dataBytes = rowBytes * static_cast<std::uint64_t>(height);
  if (dataBytes > size - pixelOffset) return false;
  if (imageSize != 0 && imageSize < dataBytes) return false;

  layout->width = width;
  layout->height = height;
  layout->topDown = rawHeight < 0;
  layout->bits = bits;
  layout->pixelOffset = pixelOffset;
  layout->rowBytes = static_cast<std::size_t>(rowBytes);
  return true;
}

// Unpacks the file's rows into the bands of `buffer` (palette indices, or
// red, green and blue from the file's blue, green, red).
void UnpackRows(const std::vector<std::uint8_t>& file, const BmpLayout& layout,
                const ImagingObject& buffer) {
  const auto width = static_cast<int>(layout.width);
  const auto height = static_cast<int>(layout.height);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* in = file.data() + layout.pixelOffset + static_cast<std::size_t>(row) * layout.rowBytes;
    const int y = layout.topDown ? row : height - 1 - row;
    std::uint8_t* out = BufferRow(buffer, 0, y);
    switch (layout.bits) {
      case 1:
        for (int x = 0; x < width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < width; ++x) out[x] = (x & 1) != 0 ? in[x >> 1] & 15 : in[x >> 1] >> 4;
        break;
      case 8:
        std::memcpy(out, in, static_cast<std::size_t>(width));
        break;
      default: {
        std::uint8_t* green = BufferRow(buffer, 1, y);
        std::uint8_t* blue = BufferRow(buffer, 2, y);
        for (int x = 0; x < width; ++x) {
          blue[x] = in[3 * x];
          green[x] = in[3 * x + 1];
          out[x] = in[3 * x + 2];
        }
        break;
      }
    }
  }
}

// Writes `bytes` to the file, or removes what was written (only ever a
// regular file, never a device).
void WriteWholeFile(const char* fileName, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(fileName, "wb");
  if (file == nullptr) {
    ImagingError("MbufExport: cannot create '%s'.", fileName);
    return;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(fileName, ignored)) std::remove(fileName);
    ImagingError("MbufExport: cannot write '%s'.", fileName);
  }
}

}  // namespace

long MbufImport(const char* fileName, long format, long operation, long sys, long* bufId) {
  if (bufId != nullptr) *bufId = 0;
  if (format != ImagingFileBmp || operation != ImagingImportNewBuffer || fileName == nullptr) {
    ImagingError("MbufImport: unsupported format %ld or operation %ld.", format, operation);
    return 0;
  }
  if (FindImagingObject(sys, ImagingKind::System, "MbufImport") == nullptr) return 0;
  std::vector<std::uint8_t> file;
  BmpLayout layout{};
  try {
    if (!ReadWholeFile(fileName, &file)) {
      ImagingError("MbufImport: cannot read '%s'.", fileName);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    ImagingError("MbufImport: out of memory reading '%s'.", fileName);
    return 0;
  }
  if (!ParseBmpLayout(file, &layout)) {
    ImagingError("MbufImport: '%s' is not a BMP file that can be loaded.", fileName);
    return 0;
  }
  const int bands = layout.bits == 24 ? 3 : 1;
  const int bitsPerBand = layout.bits == 24 ? 8 : layout.bits;
  const long buf = NewImagingBuffer(sys, static_cast<int>(layout.width), static_cast<int>(layout.height),
                                    bands, bitsPerBand, ImagingAttrImage, "MbufImport");
  if (buf == 0) return 0;
  UnpackRows(file, layout, *FindImagingObject(buf, ImagingKind::Buffer, "MbufImport"));
  if (bufId != nullptr) *bufId = buf;
  return buf;
}

void MbufExport(const char* fileName, long format, long buf) {
  if (format != ImagingFileBmp || fileName == nullptr) {
    ImagingError("MbufExport: unsupported format %ld.", format);
    return;
  }
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MbufExport");
  if (buffer == nullptr) return;
  const bool colour = buffer->bands == 3;
  const std::size_t width = static_cast<std::size_t>(buffer->width);
  const std::size_t height = static_cast<std::size_t>(buffer->height);
  const std::size_t rowBytes = ((colour ? 3 : 1) * width + 3) / 4 * 4;
  const std::size_t pixelOffset = FileHeaderSize + InfoHeaderSize + (colour ? 0 : GreyPaletteSize);
  const std::size_t fileSize = pixelOffset + rowBytes * height;
  if (fileSize > static_cast<std::size_t>(MaxFileBytes)) {
    ImagingError("MbufExport: buffer %ld is too large for a BMP file.", buf);
    return;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(fileSize, 0);
  } catch (const std::bad_alloc&) {
    ImagingError("MbufExport: out of memory writing '%s'.", fileName);
    return;
  }
  std::uint8_t* p = bytes.data();
  p[0] = 'B';
  p[1] = 'M';
  PutU32(p + 2, static_cast<std::uint32_t>(fileSize));
  PutU32(p + 10, static_cast<std::uint32_t>(pixelOffset));
  PutU32(p + 14, InfoHeaderSize);
  PutU32(p + 18, static_cast<std::uint32_t>(width));
  PutU32(p + 22, static_cast<std::uint32_t>(height));  // positive: bottom row first
  PutU16(p + 26, 1);
  PutU16(p + 28, colour ? 24 : 8);
  PutU32(p + 34, static_cast<std::uint32_t>(rowBytes * height));
  if (!colour) {
    for (std::size_t i = 0; i < 256; ++i) {
      std::uint8_t* entry = p + FileHeaderSize + InfoHeaderSize + 4 * i;
      entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
    }
  }
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* out = p + pixelOffset + (height - 1 - y) * rowBytes;
    const int row = static_cast<int>(y);
    if (colour) {
      const std::uint8_t* red = BufferRow(*buffer, 0, row);
      const std::uint8_t* green = BufferRow(*buffer, 1, row);
      const std::uint8_t* blue = BufferRow(*buffer, 2, row);
      for (std::size_t x = 0; x < width; ++x) {
        out[3 * x] = blue[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = red[x];
      }
    } else {
      std::memcpy(out, BufferRow(*buffer, 0, row), width);
    }
  }
  WriteWholeFile(fileName, bytes);
}
