// The input mask on arbitrary files: InitInputMask for a frame size that the
// input chooses.
//
// Input: one byte that chooses the frame (bits 0-1: 32 x 4, 64 x 16, 96 x 8
// or 384 x 288 pixels; the family's widths are multiples of 32), then the
// mask file.
//
// Checked against the file's bytes: InitInputMask succeeds exactly when the
// file has the signature, a pixel offset that leaves room for an
// information header of 40 bytes or more and two colours behind it (within
// the 1100 bytes read), the frame's width and height, one plane, one bit, no
// compression, and all the frame's packed pixels at the pixel offset.  On
// success the mask holds, for each pixel (rows top-down, the file's
// bottom-up), 255 for the brighter colour of the table and 0 for the other
// (255 for a clear bit when both are equally bright), inverted when less
// than an eighth of the frame is usable in the frame's central half.  Mask
// and work buffer have exactly the frame's size.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "station/input_mask.h"
#include "support/fuzz_support.h"

namespace {

struct Frame {
  int width, height;
};
constexpr Frame kFrames[4] = {{32, 4}, {64, 16}, {96, 8}, {384, 288}};

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kHeaderRead = 1100;  // bytes read behind the file header

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The mask the file gives for the frame; empty when InitInputMask must fail.
std::vector<std::uint8_t> ExpectedMask(const std::uint8_t* f, std::size_t n, Frame frame) {
  if (n < kFileHeader || f[0] != 'B' || f[1] != 'M') return {};
  const std::uint64_t pixelOffset = U32(f + 10);
  const std::uint64_t between = pixelOffset > kFileHeader ? pixelOffset - kFileHeader : 0;
  const std::uint64_t wanted = between < kHeaderRead ? between : kHeaderRead;
  if (n < kFileHeader + wanted || wanted < 40) return {};
  const std::uint8_t* info = f + kFileHeader;
  const std::uint64_t infoSize = U32(info);
  if (infoSize < 40 || infoSize > wanted || wanted - infoSize < 8) return {};
  if (static_cast<std::int32_t>(U32(info + 4)) != frame.width ||
      static_cast<std::int32_t>(U32(info + 8)) != frame.height || U16(info + 12) != 1 ||
      U16(info + 14) != 1 || U32(info + 16) != 0) {
    return {};
  }
  const auto pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  if (n < pixelOffset + pixels / 8) return {};

  const std::uint8_t* colour0 = info + infoSize;
  const std::uint8_t* colour1 = colour0 + 4;
  const int on = colour1[0] + colour1[1] + colour1[2] > colour0[0] + colour0[1] + colour0[2] ? 255 : 0;
  const std::uint8_t* bits = f + pixelOffset;
  std::vector<std::uint8_t> mask(pixels);
  long usable = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::size_t i =
          static_cast<std::size_t>(frame.height - 1 - y) * static_cast<std::size_t>(frame.width) +
          static_cast<std::size_t>(x);
      const bool set = ((bits[i / 8] >> (7 - i % 8)) & 1) != 0;
      const auto value = static_cast<std::uint8_t>(set ? on : 255 - on);
      mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
           static_cast<std::size_t>(x)] = value;
      const bool central = y >= frame.height / 4 && y < 3 * frame.height / 4 && x >= frame.width / 4 &&
                           x < 3 * frame.width / 4;
      if (central && value == 255) ++usable;
    }
  }
  if (usable < static_cast<long>(pixels) / 8) {
    for (std::uint8_t& v : mask) v = static_cast<std::uint8_t>(255 - v);
  }
  return mask;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Frame frame = kFrames[data[0] & 3];
  const std::uint8_t* file = data + 1;
  const std::size_t fileSize = size - 1;
  const std::string path = ScratchDirectory() + "/mask.bmp";
  WriteInputFile(path, file, fileSize);

  ResetSharedSettings();
  ImageWidth = frame.width;
  ImageHeight = frame.height;
  std::snprintf(InputMaskFileName, sizeof InputMaskFileName, "%s", path.c_str());
  const auto pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  // Exact sizes, so that a write past their ends is caught.
  const auto mask = std::make_unique<unsigned char[]>(pixels);
  const auto work = std::make_unique<unsigned char[]>(pixels);

  const int result = InitInputMask(mask.get(), work.get());
  const std::vector<std::uint8_t> expected = ExpectedMask(file, fileSize, frame);
  FUZZ_CHECK(result == (expected.empty() ? 0 : 1));
  if (result == 1) FUZZ_CHECK(std::memcmp(mask.get(), expected.data(), pixels) == 0);
  ResetSharedSettings();
  return 0;
}
