// Dark fields on arbitrary files: LoadDarkfield for a frame size that the
// input chooses, then SubtractDarkfield of what was loaded from a frame.
//
// Input: one byte that chooses the frame (bits 0-1: 10 x 7, 5 x 3, 24 x 16
// or 384 x 288 pixels), then the BMP file.
//
// Checked: the reserved bytes are the file's bytes 6 and 7 where it has
// them and untouched where not; LoadDarkfield succeeds exactly when the
// imaging layer imports the file with the frame's size and 8 bits per band,
// and then gives the imported pixels (of a colour file its first band, red);
// on failure the pixels are untouched.  SubtractDarkfield over the whole
// frame, over all but its last byte, over no byte and over a negative count
// gives frame - dark clamped at 0 within the count and changes nothing
// beyond it.  Buffers have exactly the frame's size, and afterwards only the
// application and the system are alive.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging.h"
#include "station/dark_field.h"
#include "support/fuzz_support.h"
#include "support/imaging_session.h"

namespace {

struct Frame {
  int width, height;
};
constexpr Frame kFrames[4] = {{10, 7}, {5, 3}, {24, 16}, {384, 288}};

constexpr unsigned char kUntouched = 0x5C;
constexpr char kUntouchedReserved = '?';

struct Fixture {
  std::string file = ScratchDirectory() + "/dark.bmp";
  long system = TheImagingSession().system;
  long alive = TheImagingSession().alive;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The first band of the file as the imaging layer imports it, when the file
// is a dark field of the frame; else empty.
std::vector<std::uint8_t> ExpectedPixels(const Fixture& fixture, Frame frame) {
  const long buffer =
      MbufImport(fixture.file.c_str(), ImagingFileBmp, ImagingImportNewBuffer, fixture.system, nullptr);
  if (buffer == 0) return {};
  std::vector<std::uint8_t> pixels;
  const long bands = MbufInquire(buffer, ImagingSizeBand, nullptr);
  if (MbufInquire(buffer, ImagingSizeX, nullptr) == frame.width &&
      MbufInquire(buffer, ImagingSizeY, nullptr) == frame.height &&
      MbufInquire(buffer, ImagingSizeBit, nullptr) == 8) {
    pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) *
                  static_cast<std::size_t>(bands));
    MbufGet(buffer, pixels.data());  // band after band
    pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  }
  MbufFree(buffer);
  return pixels;
}

void CheckSubtraction(const std::uint8_t* data, std::size_t size, const unsigned char* dark,
                      std::size_t pixels) {
  const auto frame = std::make_unique<unsigned char[]>(pixels);
  for (const long count : {static_cast<long>(pixels), static_cast<long>(pixels) - 1, 0L, -5L}) {
    // A frame of the input's bytes over and over.
    for (std::size_t i = 0; i < pixels; ++i) frame[i] = data[i % size];
    SubtractDarkfield(frame.get(), dark, static_cast<int>(count));
    for (std::size_t i = 0; i < pixels; ++i) {
      const int before = data[i % size];
      const int expected = static_cast<long>(i) < count ? std::max(before - dark[i], 0) : before;
      FUZZ_CHECK(frame[i] == expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Fixture& fixture = TheFixture();
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  const Frame frame = kFrames[data[0] & 3];
  const std::uint8_t* file = data + 1;
  const std::size_t fileSize = size - 1;
  WriteInputFile(fixture.file, file, fileSize);

  const auto pixelCount = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  // Exact size, so that a write past its end is caught.
  const auto pixels = std::make_unique<unsigned char[]>(pixelCount);
  std::fill_n(pixels.get(), pixelCount, kUntouched);
  char reserved1 = kUntouchedReserved;
  char reserved2 = kUntouchedReserved;
  const int result = LoadDarkfield(fixture.system, fixture.file.c_str(), frame.width, frame.height,
                                   pixels.get(), &reserved1, &reserved2);
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);

  FUZZ_CHECK(reserved1 == (fileSize > 6 ? static_cast<char>(file[6]) : kUntouchedReserved));
  FUZZ_CHECK(reserved2 == (fileSize > 7 ? static_cast<char>(file[7]) : kUntouchedReserved));
  const std::vector<std::uint8_t> expected = ExpectedPixels(fixture, frame);
  FUZZ_CHECK(result == (expected.empty() ? 0 : 1));
  if (result == 0) {
    FUZZ_CHECK(std::all_of(pixels.get(), pixels.get() + pixelCount,
                           [](unsigned char v) { return v == kUntouched; }));
    return 0;
  }
  FUZZ_CHECK(std::memcmp(pixels.get(), expected.data(), pixelCount) == 0);
  CheckSubtraction(data, size, pixels.get(), pixelCount);
  FUZZ_CHECK(ImagingLiveObjects() == fixture.alive);
  return 0;
}
