// The keyboard as the DOS console and the BIOS offered it: bytes read without
// echo, where an extended key (cursor block, function keys, Alt+letter) is a
// 0 byte followed by its extended code (platform/extended_keys.h), a test
// for a waiting key, and the state of the Shift keys.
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

// Shift flag that a Shift-modified terminal key reports (the terminal does
// not tell which Shift key was held; the left one is reported).
inline constexpr int ShiftStateLeft = 2;

// Reads one line of the console as typed.  From a terminal the line is
// edited in raw mode and echoed: Left, Right, Home, End, Delete and
// Backspace edit it, Enter ends it, and every other control key or escape
// sequence is dropped, as is a byte that is no UTF-8 character, so that the
// line holds the text shown (no byte below 0x20, no ESC); a character that
// would not fit is not taken.  From a pipe or a file the line stands as it
// is, up to its line end ("\n", or "\r\n" as a DOS text file ends its
// lines), and the rest of a longer line is read and dropped, so that it
// never reaches a later key read.  Stores at most size - 1 bytes and a
// terminating zero in `line`, without the line end.  Returns the number of
// bytes stored, or -1 when the input has ended before any byte of the line
// (a line that the end cuts off, even one whose bytes were all dropped, is
// stored as it stands).
int ReadConsoleLine(char* line, int size);

// Reads the console from the file descriptor `fd` from now on (standard
// input, 0, at program start): a terminal in raw mode with its escape
// sequences decoded, anything else as bytes that stand as they are.  Gives a
// terminal in raw mode its former settings back first and drops what was
// read ahead.  Tests use it to drive a pseudo-terminal or a pipe.
void UseConsoleInput(int fd);
