// Segment frame file halving.
#include "station/segment_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "station/file_bytes.h"
#include "station/file_replacement.h"

namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t RunSize = 4;

// The header and descriptor list of a full-resolution file.
struct SegmentHeader {
  int FrameCount;            // n, the number of records
  std::size_t RecordLength;  // bytes
  int RunCount;
  std::int16_t ScaleValue;
  SegmentRun Runs[MaxSegmentRuns];
};

// True when `file` holds all n records after the descriptors.
bool HoldsAllRecords(std::FILE* file, const SegmentHeader& header) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0) return false;
  const std::uint64_t needed =
      HeaderSize + RunSize * static_cast<std::uint64_t>(header.RunCount) +
      static_cast<std::uint64_t>(header.RecordLength) * static_cast<std::uint64_t>(header.FrameCount);
  return static_cast<std::uint64_t>(status.st_size) >= needed;
}

// Reads the header and the descriptors of `file`.  Returns 1 for a
// full-resolution file that holds all its records, -2 for a halved one,
// 0 for a file cut short or damaged.
int ReadSegmentHeader(std::FILE* file, SegmentHeader* header) {
  std::uint8_t bytes[HeaderSize];
  if (std::fread(bytes, 1, 2, file) != 2) return 0;
  const int frameCount = GetLeI16(bytes);
  if (frameCount > 0) return -2;
  // -(-32768) does not fit the halved file's 16-bit count.
  if (frameCount == INT16_MIN || std::fread(bytes + 2, 1, HeaderSize - 2, file) != HeaderSize - 2) return 0;
  header->FrameCount = -frameCount;
  header->RecordLength = GetLeU16(bytes + 2);
  header->RunCount = GetLeI16(bytes + 4);
  header->ScaleValue = GetLeI16(bytes + 6);
  if (header->RunCount < 0 || header->RunCount > MaxSegmentRuns) return 0;
  std::size_t total = 0;
  for (int i = 0; i < header->RunCount; ++i) {
    std::uint8_t run[RunSize];
    if (std::fread(run, 1, RunSize, file) != RunSize) return 0;
    header->Runs[i].RunStart = GetLeI16(run);
    header->Runs[i].RunLength = GetLeI16(run + 2);
    if (header->Runs[i].RunLength < 0) return 0;
    total += static_cast<std::size_t>(header->Runs[i].RunLength);
  }
  return total <= header->RecordLength && HoldsAllRecords(file, *header) ? 1 : 0;
}

// Bytes of a halved record: the halved lengths of the kept (even) runs.
std::size_t HalvedRecordLength(const SegmentHeader& header) {
  std::size_t length = 0;
  for (int i = 0; i < header.RunCount; i += 2) {
    length += static_cast<std::size_t>(header.Runs[i].RunLength / 2);
  }
  return length;
}

// Bytes of the halved file: header, kept descriptors and the n records.
std::uint64_t HalvedFileSize(const SegmentHeader& header) {
  return HeaderSize + RunSize * static_cast<std::uint64_t>((header.RunCount + 1) / 2) +
         static_cast<std::uint64_t>(HalvedRecordLength(header)) *
             static_cast<std::uint64_t>(header.FrameCount);
}

// Writes the halved header, with `length` the halved record length, and the
// kept descriptors.
void WriteHalvedHeader(std::FILE* out, const SegmentHeader& header, std::size_t length, bool* written) {
  std::uint8_t bytes[HeaderSize];
  PutLeU16(bytes, static_cast<std::uint16_t>(header.FrameCount));
  PutLeU16(bytes + 2, static_cast<std::uint16_t>(length));
  PutLeU16(bytes + 4, static_cast<std::uint16_t>((header.RunCount + 1) / 2));
  PutLeU16(bytes + 6, static_cast<std::uint16_t>(header.ScaleValue / 2));
  WriteReplacement(out, bytes, HeaderSize, written);
  for (int i = 0; i < header.RunCount; i += 2) {
    std::uint8_t run[RunSize];
    PutLeU16(run, static_cast<std::uint16_t>(header.Runs[i].RunStart / 2));
    PutLeU16(run + 2, static_cast<std::uint16_t>(header.Runs[i].RunLength / 2));
    WriteReplacement(out, run, RunSize, written);
  }
}

// Halves one record in place: every second byte of each kept run, the runs
// of the odd descriptors dropped.
void HalveRecord(const SegmentHeader& header, std::uint8_t* record) {
  std::size_t source = 0;
  std::size_t target = 0;
  for (int i = 0; i < header.RunCount; i += 2) {
    const auto length = static_cast<std::size_t>(header.Runs[i].RunLength);
    for (std::size_t k = 0; k < length / 2; ++k) record[target++] = record[source + 2 * k];
    source += length;
    if (i + 1 < header.RunCount) source += static_cast<std::size_t>(header.Runs[i + 1].RunLength);
  }
}

// Writes the halved file of `in`, positioned at its first record, to `out`;
// false when a record cannot be read.
bool WriteHalvedFile(std::FILE* in, const SegmentHeader& header, std::uint8_t* record, std::FILE* out,
                     bool* written) {
  const std::size_t newLength = HalvedRecordLength(header);
  WriteHalvedHeader(out, header, newLength, written);
  for (int frame = 0; frame < header.FrameCount && *written; ++frame) {
    if (std::fread(record, 1, header.RecordLength, in) != header.RecordLength) return false;
    HalveRecord(header, record);
    WriteReplacement(out, record, newLength, written);
  }
  return true;
}

}  // namespace

int HalveSegmentFile(const char* sourceFile, const char* destFile) {
  std::FILE* in = std::fopen(sourceFile, "rb");
  if (in == nullptr) return 0;
  SegmentHeader header{};
  const int status = ReadSegmentHeader(in, &header);
  auto* record = status == 1 ? static_cast<std::uint8_t*>(std::malloc(header.RecordLength + 1)) : nullptr;
  Replacement replacement;
  int result = status == 1 ? 0 : status;
  const std::uint64_t size = status == 1 ? HalvedFileSize(header) : 0;
  if (record != nullptr && BeginReplacement(destFile, size, &replacement)) {
    bool written = true;
    if (WriteHalvedFile(in, header, record, replacement.File, &written)) {
      result = FinishReplacement(&replacement, written, destFile, size);
    } else {
      AbandonReplacement(&replacement);
    }
  }
  std::free(record);
  std::fclose(in);
  return result;
}
