// Key codes and key reading.  Ordinary characters keep their character code;
// Enter, Esc, the cursor block, F1 to F4 and a few control keys get codes
// from 256 upwards, with Shift taken into account for the cursor block and
// for '+' and '-'.  The screen-dump key (Alt+S) makes the key readers write
// the given imaging buffer to "screenNN.bmp" and read on.
#pragma once

#include <cstdint>

inline constexpr int KeyEnter = 256;       // character 13
inline constexpr int KeyEsc = 257;         // character 27
inline constexpr int KeyBackspace = 258;   // character 8
inline constexpr int KeyDel = 259;         // extended 83
inline constexpr int KeyPlus = 260;        // '+' without Shift
inline constexpr int KeyMinus = 261;       // '-' without Shift
inline constexpr int KeyF1 = 262;          // F2 to F4: 263 to 265
inline constexpr int KeyHome = 266;
inline constexpr int KeyUp = 267;
inline constexpr int KeyPageUp = 268;
inline constexpr int KeyRight = 270;
inline constexpr int KeyEnd = 271;
inline constexpr int KeyDown = 272;
inline constexpr int KeyPageDown = 273;
inline constexpr int KeyShiftPlus = 274;   // '+' with Shift
inline constexpr int KeyShiftMinus = 275;  // '-' with Shift
inline constexpr int KeyCtrlO = 276;       // character 15
inline constexpr int KeyCtrlR = 277;       // character 18
inline constexpr int KeyCtrlU = 278;       // character 21
inline constexpr int KeyCtrlX = 279;       // character 24
inline constexpr int KeyScreenDump = 280;  // Alt+S (extended 31)
inline constexpr int KeyLeft = 289;        // not 269

// What the key readers return once the console input has ended (a pipe or
// a file read to its end, a terminal hung up): no key will come any more.
inline constexpr int KeyEndOfInput = -1;

// Number of the next screen dump; 0 at program start.
extern std::int32_t ScreenDumpCounter;

// Non-zero while a Shift key is held (the Shift flags of the keyboard, masked with 3).
int IsShiftDown();

// c: character code; shift: IsShiftDown(); dumpLetters: non-zero makes 'S'
// and 's' the screen-dump key.  Returns the key code.
int TranslateKey(int c, int shift, int dumpLetters);

// code: extended code (the byte after the 0 prefix); shift: IsShiftDown().
// Returns the key code; with Shift the cursor block gives the keypad digits
// '1' to '9'; an extended code without a key code gives 0.
int TranslateExtendedKey(int code, int shift);

// Waits for one key of the console (read without echo) and returns its key
// code; 'S' and 's' stay letters.  KeyEndOfInput at the end of input.
int ReadKey();

// Drops the keys typed ahead, those already waiting to be read (whole keys,
// extended ones with their second byte).  Scripted input (a pipe or a file)
// is never typed ahead: nothing of it is dropped.
void DiscardTypedAhead();

// line: out, room for `size` bytes.  Reads one line as typed at the console
// (from a terminal with echo and editing by Left, Right, Home, End, Delete
// and Backspace; see ReadConsoleLine): at most size - 1 bytes and a
// terminating zero, without the line end; the rest of a longer line is
// dropped.  Returns the number of bytes stored, or -1 when the input ended
// before any character of the line.
int ReadTypedLine(char* line, int size);

// fileName: a name "screenNN.bmp"; true when a screen dump may be written
// under it.
using ScreenDumpCheck = bool (*)(const char* fileName);

// check: asked before each dump (nullptr: every name will do).  A name that
// it refuses is passed over for the next number.
void SetScreenDumpCheck(ScreenDumpCheck check);

// buffer: imaging buffer identifier to dump (0 = none).  Writes the next
// "screen%02i.bmp" that the dump check allows, of `buffer`, and advances
// ScreenDumpCounter past it; the outcome is not examined, and buffer 0
// writes nothing.
void DumpScreen(long buffer);

// buffer: imaging buffer identifier (0 = none).  Reads keys until one is
// not the screen-dump key, dumping `buffer` for each dump key; returns that
// key, or KeyEndOfInput.
int GetKeyWithDump(long buffer);

// buffer: as above.  Reads one key (waiting for it); the dump key writes a
// dump and gives 0; any other key, and KeyEndOfInput, is returned.
int PollKeyWithDump(long buffer);
