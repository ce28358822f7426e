// Sky background around a point of a frame, sampled on a fixed ring.
#pragma once

#include <cstdint>

// image: byte image of ImageWidth x ImageHeight (rows top-down); mask: byte
// image of the same size, a 0 excludes the frame pixel at its place; x, y:
// centre column and row, pixels; compensate: non-zero raises the level when
// ring pixels were unusable; background: out, level 0..255; hundredths: out,
// may be null, the fractional part of the plain mean in hundredths (0..99).
// The ring has the radius MaxStarDiameter / 2 + 2 pixels of the first call.
// With no usable ring pixel the level is 0 (and hundredths 0).
void RingBackground(const std::uint8_t* image, const std::uint8_t* mask, int x, int y,
                    int compensate, std::uint8_t* background, std::uint8_t* hundredths);

// Puts the module back to program start: the next call builds the ring
// again, for the MaxStarDiameter of then.
void ResetRingBackground();
