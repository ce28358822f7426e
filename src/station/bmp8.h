// Single frames as uncompressed 8-bit grey BMP files (dark fields share the
// layout): reading, writing, and halving full-resolution frames.
//
// The file (little-endian): 14-byte file header ("BM", file size, 0, pixel
// offset 1078), 40-byte information header (40, width, height > 0, 1 plane,
// 8 bits, no compression, zeros), a 256-entry grey colour table (blue,
// green, red = i, 0), and the rows bottom row first, each padded with zero
// bytes to a multiple of 4.
#pragma once

#include "common/allocation.h"

// Frame sizes of the family, pixels: full resolution and half resolution.
inline constexpr int FullPalWidth = 768;
inline constexpr int FullPalHeight = 576;
inline constexpr int FullNtscWidth = 640;
inline constexpr int FullNtscHeight = 480;
inline constexpr int HalfPalWidth = 384;
inline constexpr int HalfPalHeight = 288;
inline constexpr int HalfNtscWidth = 320;
inline constexpr int HalfNtscHeight = 240;

// Offset of the pixels in the files WriteBmp8 writes, bytes.
inline constexpr int Bmp8PixelOffset = 1078;

// fileName: path; strict: non-zero accepts only 1 plane, 8 bits, no
// compression and one of the four frame sizes; 0 reads any file with a
// positive size (up to 65535 on a side and 2^30 pixels) as 8-bit pixels;
// width, height: out, pixels, written only on success.  The colour table is
// not used: the pixels are the file's bytes.  Returns a new array of
// width x height bytes, rows top-down, that the caller releases with
// std::free; nullptr when the file cannot be opened or read in full, lacks
// the signature, has a pixel offset below 34 or a header cut short, is
// refused, or the array cannot be allocated.
unsigned char* ReadBmp8(const char* fileName, int strict, int* width, int* height);

// fileName: path; width, height: pixels, at least 1; pixels: width x height
// bytes, rows top-down.  Writes the file through a temporary file in the
// same directory that replaces it only when complete; where the directory
// allows no new file (this user may not write it), an existing regular file
// is written in place instead, which is not atomic (see
// station/file_replacement.h).  Returns 1 when written; 0 when the
// arguments are unusable or the file cannot be written in full, in which
// case an existing file of that name is unchanged, or, written in place,
// may be part-written.  A read-only file of this user's own is replaced;
// another user's that this user may not write is not (0), nor a symbolic
// link in a directory that allows no new file.
int WriteBmp8(const char* fileName, int width, int height, const unsigned char* pixels);

// system: imaging system (platform/imaging.h); sourceFile, destFile: paths,
// may be the same.  Replaces destFile by the source frame at half
// resolution, the top-left pixel of each 2 x 2 block (no averaging), as an
// 8-bit BMP, through a temporary file in destFile's directory (a read-only
// destFile of this user's own is replaced, another user's that this user
// may not write is not); where that directory allows no new file, an
// existing regular destFile is written in place, which is not atomic
// (station/file_replacement.h).  Returns 1 converted; 0 when the source
// cannot be loaded or the result cannot be written in full (both files are
// then unchanged, except a destFile written in place, which may be
// part-written); -1 for a file that is not one 8-bit band of 768 x 576,
// 640 x 480, 384 x 288 or 320 x 240; -2 for a frame already at half
// resolution (384 or 320 wide).
int HalveBmpFile(long system, const char* sourceFile, const char* destFile);

// Allocator of the pixel arrays of ReadBmp8 and HalveBmpFile: std::malloc
// unless a test puts in one that fails.  Arrays are released with std::free.
extern AllocationHook Bmp8Allocate;
