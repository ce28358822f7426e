// Decoding of the escape sequences that terminals send for the cursor block,
// the function keys and Alt+letter (xterm, VT220, tmux, screen and the Linux
// console) into the DOS keyboard's extended codes.
#pragma once

#include <cstddef>

enum class EscapeStatus {
  Incomplete,  // a sequence has begun; more bytes are needed to decide
  Key,         // a key with a DOS pair (0, code) and its Shift flags
  LoneEsc,     // the Esc key by itself (byte 27); bytes[0] is read again unless count is 0
  Ignored,     // a complete sequence of a key that has no DOS pair here: dropped
  Broken,      // bytes[count - 1] cannot continue the sequence: the bytes before it
               // are dropped and that byte is read again as the start of a new key
};

struct EscapeKey {
  EscapeStatus status;
  int code;   // extended code of a Key
  int shift;  // Shift flags of a Key (ShiftStateLeft or 0)
};

// Longest sequence kept; a longer one is Ignored.
inline constexpr std::size_t MaxEscapeSequence = 16;

// bytes: the `count` bytes that followed an ESC byte (0 to MaxEscapeSequence);
// ended: non-zero when no further byte follows in time (a pause or the end of
// input), so that an unfinished sequence must be decided now.
// With count 0 and ended set the result is LoneEsc; a second ESC or a
// control byte right after ESC gives LoneEsc as well, and that byte starts
// the next key.  Modifiers: Shift sets the flag; Ctrl and Alt are ignored.
EscapeKey DecodeEscapeSequence(const unsigned char* bytes, std::size_t count, int ended);
