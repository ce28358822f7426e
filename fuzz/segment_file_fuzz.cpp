// Segment frame files on arbitrary bytes: HalveSegmentFile into another file
// and in place.
//
// Input: the segment file.
//
// Checked against a halving worked from the file's bytes alone: -2 for a
// halved file (FrameCount above 0); 0 for a file cut short in its header,
// its descriptors or its records, or damaged (FrameCount -32768, RunCount
// outside 0 to 576, a negative RunLength, lengths summing past
// RecordLength); otherwise 1, with the destination holding exactly the
// halved file: the even-numbered descriptors, every second byte of their
// runs, starts, lengths and ScaleValue halved toward zero, FrameCount
// positive.  The source is never changed, nor the destination unless
// halved, and no temporary file is left behind.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "station/segment_file.h"
#include "support/fuzz_support.h"

namespace {

const std::string kMarker = "the destination before";

struct Fixture {
  std::string directory = ScratchDirectory();
  std::string source = directory + "/source.seg";
  std::string dest = directory + "/dest.seg";
  std::string inPlace = directory + "/in-place.seg";
};

std::int16_t I16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Put16(std::vector<std::uint8_t>* out, int value) {
  out->push_back(static_cast<std::uint8_t>(value & 0xFF));
  out->push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The halved file of f, or the status HalveSegmentFile must return when it
// writes nothing (0 or -2).
int ExpectedHalving(const std::uint8_t* f, std::size_t n, std::vector<std::uint8_t>* out) {
  if (n < 2) return 0;
  const int frameCount = I16(f);
  if (frameCount > 0) return -2;
  if (frameCount == -32768 || n < 8) return 0;
  const std::uint64_t frames = static_cast<std::uint64_t>(-frameCount);
  const std::uint64_t recordLength = U16(f + 2);
  const int runCount = I16(f + 4);
  const int scale = I16(f + 6);
  if (runCount < 0 || runCount > 576 || n < 8 + 4 * static_cast<std::uint64_t>(runCount)) return 0;
  std::vector<int> starts, lengths;
  std::uint64_t total = 0;
  for (int i = 0; i < runCount; ++i) {
    starts.push_back(I16(f + 8 + 4 * i));
    lengths.push_back(I16(f + 10 + 4 * i));
    if (lengths.back() < 0) return 0;
    total += static_cast<std::uint64_t>(lengths.back());
  }
  const std::uint64_t first = 8 + 4 * static_cast<std::uint64_t>(runCount);
  if (total > recordLength || n < first + recordLength * frames) return 0;

  int newLength = 0;
  for (int i = 0; i < runCount; i += 2) newLength += lengths[static_cast<std::size_t>(i)] / 2;
  Put16(out, static_cast<int>(frames));
  Put16(out, newLength);
  Put16(out, (runCount + 1) / 2);
  Put16(out, scale / 2);  // C++ division truncates toward zero
  for (int i = 0; i < runCount; i += 2) {
    Put16(out, starts[static_cast<std::size_t>(i)] / 2);
    Put16(out, lengths[static_cast<std::size_t>(i)] / 2);
  }
  for (std::uint64_t frame = 0; frame < frames; ++frame) {
    const std::uint8_t* record = f + first + frame * recordLength;
    std::size_t at = 0;  // the run's first byte in the record
    for (int i = 0; i < runCount; ++i) {
      const auto length = static_cast<std::size_t>(lengths[static_cast<std::size_t>(i)]);
      if (i % 2 == 0) {
        for (std::size_t k = 0; k < length / 2; ++k) out->push_back(record[at + 2 * k]);
      }
      at += length;
    }
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  const std::vector<std::uint8_t> input(data, data + size);
  std::vector<std::uint8_t> halved;
  const int expected = ExpectedHalving(data, size, &halved);
  const std::vector<std::uint8_t> marker(kMarker.begin(), kMarker.end());

  WriteInputFile(fixture.source, data, size);
  WriteInputFile(fixture.dest, marker.data(), marker.size());
  int entries = DirectoryEntryCount(fixture.directory);
  FUZZ_CHECK(HalveSegmentFile(fixture.source.c_str(), fixture.dest.c_str()) == expected);
  FUZZ_CHECK(DirectoryEntryCount(fixture.directory) == entries);
  FUZZ_CHECK(FileContents(fixture.source) == input);
  FUZZ_CHECK(FileContents(fixture.dest) == (expected == 1 ? halved : marker));

  WriteInputFile(fixture.inPlace, data, size);
  entries = DirectoryEntryCount(fixture.directory);
  FUZZ_CHECK(HalveSegmentFile(fixture.inPlace.c_str(), fixture.inPlace.c_str()) == expected);
  FUZZ_CHECK(DirectoryEntryCount(fixture.directory) == entries);
  FUZZ_CHECK(FileContents(fixture.inPlace) == (expected == 1 ? halved : input));
  return 0;
}
