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
//
// A file is read in the order of its parts: the headers first, checked
// before anything else is read or allocated, then only the bytes up to the
// end of the last pixel row that the headers give.  What follows them is
// not asked for (the stream reads ahead a few KiB at most), so an endless
// device or a huge file costs no more than its headers.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/imaging.h"
#include "platform/imaging_objects.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
// The longest information header that the layer reads (version 5).
constexpr std::size_t MaxInfoHeaderSize = 124;
constexpr std::size_t GreyPaletteSize = 256 * 4;
// Files whose pixel data end beyond this many bytes are refused rather than
// read into memory; an exported file is no larger.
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

// The checked layout of a BMP file that the layer can load.
struct BmpLayout {
  std::int64_t width;
  std::int64_t height;  // rows, positive
  bool topDown;
  int bits;             // 1, 4, 8 or 24
  std::size_t headerBytes;  // file header and information header
  std::size_t pixelOffset;
  std::size_t rowBytes;
};

// The length of the open file in bytes when it is a regular file; -1 for a
// device, pipe or anything else whose length only reading would tell.
std::int64_t KnownLength(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

// Reads exactly `count` bytes into `bytes`; false at the end of the file or
// on a read error.
bool ReadExactly(std::FILE* file, std::uint8_t* bytes, std::size_t count) {
  return std::fread(bytes, 1, count, file) == count;
}

// Checks the header fields of `head` (the file header and the whole
// information header) against each other and, when `length` is not -1,
// against the file's length in bytes; fills `layout`.  Leaves the reading of
// the data to the caller, who checks that it is there when the length was
// unknown.
bool CheckBmpHead(const std::uint8_t* head, std::int64_t length, BmpLayout* layout) {
  const std::uint64_t size = length < 0 ? UINT64_MAX : static_cast<std::uint64_t>(length);
  const std::uint8_t* p = head;
  // The file size field may be 0 (some writers leave it); more than the file
  // holds means the file was cut.
  if (ReadU32(p + 2) > size) return false;
  const std::uint32_t pixelOffset = ReadU32(p + 10);
  const std::uint32_t infoSize = ReadU32(p + 14);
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
  if (pixelOffset + dataBytes > static_cast<std::uint64_t>(MaxFileBytes)) return false;
  if (imageSize != 0 && imageSize < dataBytes) return false;

  layout->width = width;
  layout->height = height;
  layout->topDown = rawHeight < 0;
  layout->bits = bits;
  layout->headerBytes = FileHeaderSize + infoSize;
  layout->pixelOffset = pixelOffset;
  layout->rowBytes = static_cast<std::size_t>(rowBytes);
  return true;
}

// Reads the file header and the information header from the start of
// `file`, and nothing after them, and checks them (CheckBmpHead): the size,
// depth and place of the image are known before any pixel is read.
bool ReadBmpLayout(std::FILE* file, BmpLayout* layout) {
  std::uint8_t head[FileHeaderSize + MaxInfoHeaderSize] = {};
  // The signature and the size of the information header come first.
  if (!ReadExactly(file, head, FileHeaderSize + 4) || head[0] != 'B' || head[1] != 'M') return false;
  const std::uint32_t infoSize = ReadU32(head + 14);
  // The 40-byte header and its later, longer versions; not the 12-byte
  // header of the oldest files, whose fields differ.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
    return false;
  }
  if (!ReadExactly(file, head + FileHeaderSize + 4, infoSize - 4)) return false;
  return CheckBmpHead(head, KnownLength(file), layout);
}

// Moves from the end of the headers to the first pixel row: a seek in a
// regular file, a read of the bytes between in a stream.
bool SkipToPixels(std::FILE* file, const BmpLayout& layout) {
  const std::size_t gap = layout.pixelOffset - layout.headerBytes;
  if (gap == 0) return true;
  if (KnownLength(file) >= 0) return std::fseek(file, static_cast<long>(layout.pixelOffset), SEEK_SET) == 0;
  std::uint8_t chunk[4096];
  for (std::size_t left = gap; left > 0;) {
    const std::size_t step = left < sizeof chunk ? left : sizeof chunk;
    if (!ReadExactly(file, chunk, step)) return false;
    left -= step;
  }
  return true;
}

// Closes the stream of a BMP file on every road.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using BmpStream = std::unique_ptr<std::FILE, FileCloser>;

// Unpacks one row of the file, `in`, into row y (0 at the top) of the bands
// of `buffer` (palette indices, or red, green and blue from the file's blue,
// green, red).
void UnpackRow(const std::uint8_t* in, int y, const BmpLayout& layout, const ImagingObject& buffer) {
  const auto width = static_cast<int>(layout.width);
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

// Reads the pixel rows from `file`, which stands at the first of them, into
// `buffer`, one row at a time; false when the file ends before the last row.
bool ReadRows(std::FILE* file, const BmpLayout& layout, const ImagingObject& buffer) {
  const auto height = static_cast<int>(layout.height);
  std::vector<std::uint8_t> row(layout.rowBytes);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    if (!ReadExactly(file, row.data(), row.size())) return false;
    UnpackRow(row.data(), layout.topDown ? fileRow : height - 1 - fileRow, layout, buffer);
  }
  return true;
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
  const BmpStream file(std::fopen(fileName, "rb"));
  if (file == nullptr) {
    ImagingError("MbufImport: cannot read '%s'.", fileName);
    return 0;
  }
  BmpLayout layout{};
  if (!ReadBmpLayout(file.get(), &layout) || !SkipToPixels(file.get(), layout)) {
    ImagingError("MbufImport: '%s' is not a BMP file that can be loaded.", fileName);
    return 0;
  }
  const int bands = layout.bits == 24 ? 3 : 1;
  const int bitsPerBand = layout.bits == 24 ? 8 : layout.bits;
  const long buf = NewImagingBuffer(sys, static_cast<int>(layout.width), static_cast<int>(layout.height),
                                    bands, bitsPerBand, ImagingAttrImage, "MbufImport");
  if (buf == 0) return 0;
  if (!ReadRows(file.get(), layout, *FindImagingObject(buf, ImagingKind::Buffer, "MbufImport"))) {
    MbufFree(buf);
    ImagingError("MbufImport: '%s' ends before its last pixel row.", fileName);
    return 0;
  }
  if (bufId != nullptr) *bufId = buf;
  return buf;
}

long MbufDiskInquire(const char* fileName, long item, int* value) {
  int answer = 0;
  const BmpStream file(fileName != nullptr ? std::fopen(fileName, "rb") : nullptr);
  BmpLayout layout{};
  if (file == nullptr || !ReadBmpLayout(file.get(), &layout)) {
    ImagingError("MbufDiskInquire: '%s' is not a BMP file that can be loaded.",
                 fileName != nullptr ? fileName : "");
  } else if (item == ImagingSizeX) {
    answer = static_cast<int>(layout.width);
  } else if (item == ImagingSizeY) {
    answer = static_cast<int>(layout.height);
  } else if (item == ImagingSizeBand) {
    answer = layout.bits == 24 ? 3 : 1;
  } else if (item == ImagingSizeBit) {
    answer = layout.bits == 24 ? 8 : layout.bits;
  } else {
    ImagingError("MbufDiskInquire: unknown item %ld.", item);
  }
  if (value != nullptr) *value = answer;
  return answer;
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
