// Drawing into byte images of ImageWidth x ImageHeight pixels (rows top-down,
// pixel (x, y) at y ImageWidth + x).  Every pixel goes through SetPixel,
// which skips positions outside the frame; only the low eight bits of a
// value are used.
#pragma once

#include <cstdint>

// Computed positions further out than this many pixels are drawn as if they
// lay there: far enough to keep every line's direction on the frame, near
// enough that no drawing loop runs for long.
inline constexpr int FarPixel = 1 << 20;

// v: a computed position, pixels.  Returns floor(v) held to -FarPixel ..
// FarPixel; a value that is not a number gives -FarPixel, far off the frame.
int FloorPixel(double v);

// v: a computed position, pixels.  Returns the pixel it falls in, the
// nearest one with halves upwards: FloorPixel(v + 0.5).
int NearestPixel(double v);

// image: byte image; x, y: pixel; value: low 8 bits; add: non-zero adds the
// value to the pixel, saturating at 255, zero sets it.
void SetPixel(std::uint8_t* image, int x, int y, int value, int add);

// image: byte image; x, y: centre pixel; radius: rings counted with the
// centre; value: low 8 bits; filled: non-zero for the solid diamond
// |dx| + |dy| <= radius - 1, zero for the ring |dx| + |dy| = radius - 1.
void DrawDiamond(std::uint8_t* image, int x, int y, int radius, int value, int filled);

// image: byte image; (x1, y1) to (x2, y2): pixels; value: low 8 bits;
// arrow: non-zero adds a tick across the start and a head at the end;
// add: passed to every SetPixel.
void DrawLineArrow(std::uint8_t* image, int x1, int y1, int x2, int y2, int value, int arrow, int add);
