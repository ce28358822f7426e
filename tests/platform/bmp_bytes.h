// BMP files built byte by byte for the tests, written from the published
// layout of the format (14-byte file header, 40-byte information header,
// colour table, padded rows), independently of the imaging layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpShape {
  int width = 4;
  int height = 3;
  int bits = 8;             // 1, 4, 8 or 24
  bool topDown = false;     // negative height
  int infoSize = 40;        // 40, or 124 with zeros in the extra fields
  int colours = -1;         // entries of the colour table; -1: 2^bits (none for 24)
};

inline void PutLe(std::string* out, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// The file for `shape` with the pixel values of `pixels` (rows top-down;
// palette indices, or red, green, blue per pixel for 24 bits).  Colour i of
// the table is grey i * 255 / (entries - 1).
inline std::string BuildBmp(const BmpShape& shape, const std::vector<std::uint8_t>& pixels) {
  const int entries = shape.colours >= 0 ? shape.colours : (shape.bits == 24 ? 0 : 1 << shape.bits);
  const std::size_t rowBytes =
      (static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.bits) + 31) / 32 * 4;
  const std::size_t offset = 14 + static_cast<std::size_t>(shape.infoSize) + 4 * static_cast<std::size_t>(entries);
  const std::size_t size = offset + rowBytes * static_cast<std::size_t>(shape.height);
  std::string out(size, '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutLe(&out, 2, static_cast<std::uint32_t>(size), 4);
  PutLe(&out, 10, static_cast<std::uint32_t>(offset), 4);
  PutLe(&out, 14, static_cast<std::uint32_t>(shape.infoSize), 4);
  PutLe(&out, 18, static_cast<std::uint32_t>(shape.width), 4);
  PutLe(&out, 22, static_cast<std::uint32_t>(shape.topDown ? -shape.height : shape.height), 4);
  PutLe(&out, 26, 1, 2);
  PutLe(&out, 28, static_cast<std::uint32_t>(shape.bits), 2);
  PutLe(&out, 34, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(shape.height)), 4);
  PutLe(&out, 46, static_cast<std::uint32_t>(shape.colours >= 0 ? shape.colours : 0), 4);
  for (int i = 0; i < entries; ++i) {
    const auto grey = static_cast<char>(entries > 1 ? i * 255 / (entries - 1) : 0);
    const std::size_t at = 14 + static_cast<std::size_t>(shape.infoSize) + 4 * static_cast<std::size_t>(i);
    out[at] = out[at + 1] = out[at + 2] = grey;
  }
  for (int y = 0; y < shape.height; ++y) {
    const int fileRow = shape.topDown ? y : shape.height - 1 - y;
    const std::size_t row = offset + static_cast<std::size_t>(fileRow) * rowBytes;
    for (int x = 0; x < shape.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(shape.width) + static_cast<std::size_t>(x);
      switch (shape.bits) {
        case 1: out[row + static_cast<std::size_t>(x / 8)] |= static_cast<char>((pixels[i] & 1) << (7 - x % 8)); break;
        case 4: out[row + static_cast<std::size_t>(x / 2)] |= static_cast<char>((pixels[i] & 15) << (x % 2 == 0 ? 4 : 0)); break;
        case 8: out[row + static_cast<std::size_t>(x)] = static_cast<char>(pixels[i]); break;
        default:  // blue, green, red
          out[row + 3 * static_cast<std::size_t>(x)] = static_cast<char>(pixels[3 * i + 2]);
          out[row + 3 * static_cast<std::size_t>(x) + 1] = static_cast<char>(pixels[3 * i + 1]);
          out[row + 3 * static_cast<std::size_t>(x) + 2] = static_cast<char>(pixels[3 * i]);
          break;
      }
    }
  }
  return out;
}
