// The reference image of the tool's tests: a grey ramp with every pixel
// below 255 and away from 64, so that the marking's drawing and the screen's
// background stand out from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"

inline std::uint8_t ImagePixel(int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 5) % 150 + 80); }

// The bytes of an 8-bit BMP file of width x height pixels of the ramp.
inline std::string GreyImage(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(ImagePixel(x, y));
  }
  return BuildBmp({width, height, 8}, pixels);
}
