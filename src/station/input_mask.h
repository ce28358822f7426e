// The station's input mask: a black-and-white BMP file of the frame size
// that marks the pixels of the frame to be used.
#pragma once

// mask: out, byte image of ImageWidth x ImageHeight (rows top-down), 255
// where the frame is used and 0 where it is masked out; work: caller's
// buffer of the same size, contents undefined afterwards.
// Reads InputMaskFileName, an uncompressed 1-bit BMP of ImageWidth x
// ImageHeight stored bottom-up (information header of 40 bytes or more),
// with rows of no padding (widths that are multiples of 32).  A pixel
// becomes 255 when its colour is the brighter of the two colours of the
// colour table (equal colours: 255 for a clear bit).  When less than half of
// the frame's central half comes out usable, the mask is inverted with a
// warning.  Progress and errors go through MessageBuffer and PrintMessage.
// Returns 1 on success, 0 on failure (mask and work may hold partial data).
int InitInputMask(unsigned char* mask, unsigned char* work);
