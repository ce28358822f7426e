// Segment frame files: a sequence of frames of which only some runs of
// pixels are stored, and their conversion to half resolution.
//
// Layout (little-endian):
//   0  int16   FrameCount    -n at full resolution, +n once halved
//   2  uint16  RecordLength  bytes of each frame record
//   4  int16   RunCount      run descriptors, 0 to MaxSegmentRuns
//   6  int16   ScaleValue    a pixel measure, halved like the run starts
//   8  RunCount x (int16 RunStart, int16 RunLength)  pixels, pixel bytes
//   then n records of RecordLength bytes: the runs' pixel bytes in
//   descriptor order (the lengths sum to at most RecordLength).
#pragma once

#include <cstdint>

// Room of the descriptor list.
inline constexpr int MaxSegmentRuns = 576;

// One run descriptor as it stands in the file.
struct SegmentRun {
  std::int16_t RunStart;   // position of the run, pixels
  std::int16_t RunLength;  // pixel bytes of the run in each record, >= 0
};

// sourceFile, destFile: paths, may be the same.  Keeps the even-numbered
// run descriptors and every second pixel byte of each kept run, halves
// starts, lengths and ScaleValue (truncating toward zero) and marks the file
// halved; the result replaces destFile through a temporary file in its
// directory (a read-only destFile of this user's own too; another user's
// that this user may not write is not replaced).  Where that directory
// allows no new file, an existing regular destFile is written in place,
// which is not atomic (station/file_replacement.h); the halved records are
// written behind the reading, so destFile may be the source then too.
// Returns 1 when converted; -2 when the file is already halved
// (FrameCount > 0; nothing is written); 0 when the source cannot be opened,
// is cut short or damaged (RunCount outside 0..576, a negative RunLength,
// lengths summing past RecordLength, FrameCount -32768), or the result
// cannot be written in full.  On 0 and -2 both files are unchanged, except
// a destFile that was being written in place, which may be part-written.
int HalveSegmentFile(const char* sourceFile, const char* destFile);
