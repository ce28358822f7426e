// The keyboard as the DOS console and the BIOS offered it: bytes read without
// echo, where an extended key (cursor block, function keys, Alt+letter) is a
// 0 byte followed by its extended code, a test for a waiting key, and the
// state of the Shift keys.
//
// On Linux the console provider reads the terminal in raw mode and turns
// escape sequences into those pairs, or, when standard input is a pipe or a
// file, takes the bytes as they stand.  A graphics window can take the
// keyboard over while it is shown by installing its own provider.
#pragma once

// Non-zero when a key is waiting to be read.  Scripted input (a pipe or a
// file) is never type-ahead: the test reports no key for it.
int KeyboardWaiting();

// The next byte of the keyboard, waiting for it; -1 at the end of input.
int KeyboardReadByte();

// Shift flags of the most recently read key, as the BIOS reports them:
// bit 0 the right and bit 1 the left Shift key.
int KeyboardShiftState();

// A replacement for the console keyboard (all three functions required).
struct KeyboardProvider {
  int (*waiting)();
  int (*readByte)();
  int (*shiftState)();
};

// Routes the three functions above to `provider`; nullptr gives the
// keyboard back to the console.
void SetKeyboardProvider(const KeyboardProvider* provider);
