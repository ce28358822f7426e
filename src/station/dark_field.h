// Dark fields: frames of the camera's size subtracted from other frames.
#pragma once

#include <cstdint>

// system: imaging system (platform/imaging.h); fileName: 8-bit BMP file;
// width, height: expected size, pixels; pixels: out, width x height bytes,
// rows top-down, written only on success; reserved1, reserved2: out, the
// bytes at file offsets 6 and 7 (the first reserved word of the BMP file
// header), written whenever the file can be opened, even if it is refused.
// A colour file of the right size with 8 bits per band gives its first band
// (red).  A compressed BMP file (RLE) is refused as a file of the wrong type.
// Failures print a warning through MessageBuffer and PrintMessage,
// leave no imaging buffer allocated and return 0; success returns 1.
int LoadDarkfield(long system, const char* fileName, int width, int height, unsigned char* pixels,
                  char* reserved1, char* reserved2);

// frame: in/out, count bytes; dark: count bytes.  frame[i] becomes
// frame[i] - dark[i], or 0 where dark[i] is the larger.  count 0 or less
// changes nothing.
void SubtractDarkfield(unsigned char* frame, const unsigned char* dark, int count);
