// Segment frame halving against hand-worked files and against the struct
// reference of tests/data/segment_reference.py.
#include "station/segment_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "station/station_files.h"
#include "support/case_name.h"
#include "support/independent_tools.h"
#include "support/temp_dir.h"

namespace {

// A segment file: header, descriptors (start, length), records.
struct SegmentFile {
  // Encode writes the four header fields as given, so a test can make runCount disagree with
  // runs.size(). A negative frameCount marks a file not yet halved.
  int frameCount;
  int recordLength;
  int runCount;
  int scaleValue;
  std::vector<std::pair<int, int>> runs;
  std::vector<std::vector<std::uint8_t>> records;
};

// Writes the low byte first, then the high byte. For example, -2 becomes FE FF.
void PutI16(std::string* out, int value) {
  out->push_back(static_cast<char>(value & 255));
  out->push_back(static_cast<char>((value >> 8) & 255));
}

// The layout is an 8-byte header, 4 bytes per run, then the records back to back with no count or
// separator of their own.
std::string Encode(const SegmentFile& f) {
  std::string out;
  PutI16(&out, f.frameCount);
  PutI16(&out, f.recordLength);
  PutI16(&out, f.runCount);
  PutI16(&out, f.scaleValue);
  for (const auto& [start, length] : f.runs) {
    PutI16(&out, start);
    PutI16(&out, length);
  }
  for (const auto& record : f.records) out.append(record.begin(), record.end());
  return out;
}

// The bytes first, first + 1, ... of a record of `length` bytes.
std::vector<std::uint8_t> Counting(int first, int length) {
  std::vector<std::uint8_t> record(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first + i);
  return record;
}

class SegmentTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SegmentTest, ThreeDescriptorsKeepTheEvenOnesAndEverySecondByte) {
  // Runs (0, 10), (0, 10), (4, 6) in records of 26 bytes.  Kept: run 0 at
  // bytes 0-9 and run 2 at bytes 20-25; halved (0, 5) and (2, 3), so each
  // new record holds bytes 0, 2, 4, 6, 8 and 20, 22, 24: 8 bytes.
  const SegmentFile full{-2, 26, 3, 288, {{0, 10}, {0, 10}, {4, 6}}, {Counting(100, 26), Counting(0, 26)}};
  const SegmentFile half{2,
                         8,
                         2,
                         144,
                         {{0, 5}, {2, 3}},
                         {{100, 102, 104, 106, 108, 120, 122, 124}, {0, 2, 4, 6, 8, 20, 22, 24}}};
  const std::string source = dir_.File("full.seg");
  const std::string dest = dir_.File("half.seg");
  WriteFileBytes(source, Encode(full));
  // 1 means the file was converted. The source must be left untouched, and the directory check
  // shows no temporary file remains.
  ASSERT_EQ(HalveSegmentFile(source.c_str(), dest.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(dest), Encode(half));
  EXPECT_EQ(ReadFileBytes(source), Encode(full));
  EXPECT_EQ(DirectoryEntries(dir_.path()), (std::set<std::string>{"full.seg", "half.seg"}));
}

TEST_F(SegmentTest, OddValuesTruncateTowardZero) {
  // One run (an odd count): start 5 -> 2, length 7 keeps bytes 0, 2, 4;
  // start -5 -> -2 (not -3); ScaleValue -5 -> -2.  Run 2 (-5, 2) keeps
  // byte 0 of its bytes 7-8.
  const SegmentFile full{-1, 9, 3, -5, {{5, 7}, {100, 0}, {-5, 2}}, {Counting(10, 9)}};
  // Frame count -1 becomes 1. The kept lengths are 3 and 1 bytes, so the record length 9 becomes
  // 4, and runs are laid out back to back: run 0 at bytes 0-6, run 1 empty, run 2 at bytes 7-8.
  const SegmentFile half{1, 4, 2, -2, {{2, 3}, {-2, 1}}, {{10, 12, 14, 17}}};
  const std::string path = dir_.File("frames.seg");
  WriteFileBytes(path, Encode(full));
  // Source and destination are the same path, so the file is rewritten in place.
  ASSERT_EQ(HalveSegmentFile(path.c_str(), path.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(path), Encode(half));
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::set<std::string>{"frames.seg"});
  // Halved files are marked by their positive count.
  EXPECT_EQ(HalveSegmentFile(path.c_str(), path.c_str()), -2);
  EXPECT_EQ(ReadFileBytes(path), Encode(half));
}

TEST_F(SegmentTest, ScaleValueOf288Becomes144AndZeroFramesAreConverted) {
  // A frame count of 0 is converted rather than taken as already halved. Run (6, 4) becomes (3, 2)
  // and record length 4 becomes 2, with no records.
  const SegmentFile full{0, 4, 1, 288, {{6, 4}}, {}};
  const SegmentFile half{0, 2, 1, 144, {{3, 2}}, {}};
  const std::string path = dir_.File("empty.seg");
  WriteFileBytes(path, Encode(full));
  ASSERT_EQ(HalveSegmentFile(path.c_str(), path.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(path), Encode(half));
}

TEST_F(SegmentTest, RandomFilesMatchTheStructReference) {
  // The script writes 40 random files, matching the loop below, and each is compared byte for byte
  // with the script's halved version.
  ASSERT_EQ(RunQuietly(DataScript("segment_reference.py") + " random " + dir_.path().string() + " 16 40"), 0)
      << "Debian's /usr/bin/python3 is needed";
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("random" + std::to_string(i));
    const std::string source = dir_.File("random" + std::to_string(i) + ".seg");
    const std::string reference = source + ".ref";
    const std::string dest = source + ".half";
    ASSERT_EQ(RunQuietly(DataScript("segment_reference.py") + " halve " + source + " " + reference), 0);
    ASSERT_EQ(HalveSegmentFile(source.c_str(), dest.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(dest), ReadFileBytes(reference));
  }
}

TEST_F(SegmentTest, HalvedFileIsLeftAloneWithoutATemporaryFile) {
  const SegmentFile half{3, 2, 1, 144, {{3, 2}}, {{1, 2}, {3, 4}, {5, 6}}};
  const std::string source = dir_.File("half.seg");
  const std::string dest = dir_.File("dest.seg");
  WriteFileBytes(source, Encode(half));
  WriteFileBytes(dest, "the destination");
  // The positive count 3 marks the file as halved. The call returns -2, leaves the destination's
  // text alone and creates no other file.
  EXPECT_EQ(HalveSegmentFile(source.c_str(), dest.c_str()), -2);
  EXPECT_EQ(ReadFileBytes(source), Encode(half));
  EXPECT_EQ(ReadFileBytes(dest), "the destination");
  EXPECT_EQ(DirectoryEntries(dir_.path()), (std::set<std::string>{"half.seg", "dest.seg"}));
}

struct RefusedCase {
  std::string name;
  std::string file;  // empty: no source file
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSegmentFiles : public SegmentTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSegmentFiles, GiveZeroAndWriteNothing) {
  const RefusedCase& c = GetParam();
  const std::string source = dir_.File("full.seg");
  const std::string dest = dir_.File("dest.seg");
  if (!c.file.empty()) WriteFileBytes(source, c.file);
  WriteFileBytes(dest, "the destination");
  const std::set<std::string> entries = DirectoryEntries(dir_.path());
  // A refused file returns 0. The destination keeps its text and the directory listing must not
  // change.
  EXPECT_EQ(HalveSegmentFile(source.c_str(), dest.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(dest), "the destination");
  EXPECT_EQ(DirectoryEntries(dir_.path()), entries);
}

// Runs of the given count, each (0, 1), in records of 600 bytes.
std::string ManyRuns(int count) {
  // Frame count -1 with `count` runs of (0, 1) in one 600-byte record. For 576 or 577 runs the
  // lengths still fit in 600 bytes, so 577 is refused for the count alone.
  SegmentFile file{-1,
                   600,
                   count,
                   0,
                   std::vector<std::pair<int, int>>(static_cast<std::size_t>(count), {0, 1}),
                   {Counting(0, 600)}};
  return Encode(file);
}

// The file of the three-descriptor test: 8 header bytes plus 12 descriptor bytes plus 2 x 26
// record bytes, 72 in all. A cut at 7 falls in the header, and a cut at 18 falls in the
// descriptors at bytes 8-19.
const std::string Valid =
    Encode({-2, 26, 3, 288, {{0, 10}, {0, 10}, {4, 6}}, {Counting(100, 26), Counting(0, 26)}});

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedSegmentFiles,
    ::testing::Values(
        RefusedCase{"Missing", ""}, RefusedCase{"OneByte", std::string(1, '\xFE')},
        RefusedCase{"RunCountNegative", Encode({-1, 4, -1, 0, {}, {Counting(0, 4)}})},
        RefusedCase{"RunCount577", ManyRuns(577)},
        RefusedCase{"RunLengthNegative", Encode({-1, 4, 2, 0, {{0, 6}, {0, -2}}, {Counting(0, 4)}})},
        RefusedCase{"LengthsPastTheRecord", Encode({-1, 10, 2, 0, {{0, 6}, {0, 5}}, {Counting(0, 10)}})},
        // 32768 frames would not fit the halved file's signed 16-bit count.
        RefusedCase{"FrameCountMinus32768", Encode({-32768, 0, 0, 0, {}, {}})},
        RefusedCase{"CutInTheHeader", Valid.substr(0, 7)},
        RefusedCase{"CutInTheDescriptors", Valid.substr(0, 18)},
        RefusedCase{"CutInTheLastRecord", Valid.substr(0, Valid.size() - 1)}),
    CaseName());

TEST_F(SegmentTest, FullDescriptorListIsConverted) {
  const std::string path = dir_.File("full.seg");
  WriteFileBytes(path, ManyRuns(576));
  ASSERT_EQ(HalveSegmentFile(path.c_str(), path.c_str()), 1);
  // 288 kept runs of length 1 halve to length 0: an empty record.
  const std::string half = ReadFileBytes(path);
  // The file is 8 header bytes plus 288 descriptors with no record bytes, 1,160 in all. The header
  // reads count 1, record length 0, 288 runs (01 20 little-endian) and scale 0.
  EXPECT_EQ(half.size(), 8U + 4U * 288U);
  EXPECT_EQ(half.substr(0, 8), std::string("\x01\x00\x00\x00\x20\x01\x00\x00", 8));
}

}  // namespace
