// Little-endian fields of the station's binary files (BMP headers, segment
// frame files, dBase tables): p points at the field's first byte.
#pragma once

#include <cstdint>

inline std::uint16_t GetLeU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline std::int16_t GetLeI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetLeU16(p)); }

inline std::uint32_t GetLeU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::int32_t GetLeI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLeU32(p)); }

inline void PutLeU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLeU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
