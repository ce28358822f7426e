#include "platform/escape_sequences.h"

#include "platform/extended_keys.h"
#include "platform/keyboard.h"

namespace {

constexpr EscapeKey kIncomplete{EscapeStatus::Incomplete, 0, 0};
constexpr EscapeKey kIgnored{EscapeStatus::Ignored, 0, 0};
constexpr EscapeKey kBroken{EscapeStatus::Broken, 0, 0};
constexpr EscapeKey kLoneEsc{EscapeStatus::LoneEsc, 0, 0};

// Shift flags of an xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int ShiftOfModifier(int modifier) {
  return modifier >= 2 && ((modifier - 1) & 1) != 0 ? ShiftStateLeft : 0;
}

// A key of the cursor block or F1 to F12 as the BIOS reports it; F1 to F12
// have extended codes of their own with Shift, the cursor block has not.
EscapeKey MakeKey(int code, int modifier) {
  const int shift = ShiftOfModifier(modifier);
  if (shift != 0) {
    if (code >= ExtendedF1 && code <= ExtendedF1 + 9) code += ExtendedShiftF1 - ExtendedF1;
    if (code == ExtendedF11) code = ExtendedShiftF11;
    if (code == ExtendedF12) code = ExtendedShiftF12;
  }
  return {EscapeStatus::Key, code, shift};
}

// Final byte of CSI and SS3 sequences that name a key by a letter:
// A B C D cursor, H F Home End, E keypad 5, P Q R S F1 to F4.
int CodeOfLetterKey(unsigned char final) {
  switch (final) {
    case 'A': return ExtendedUp;
    case 'B': return ExtendedDown;
    case 'C': return ExtendedRight;
    case 'D': return ExtendedLeft;
    case 'H': return ExtendedHome;
    case 'F': return ExtendedEnd;
    case 'E': return ExtendedCenter;
    case 'P': return ExtendedF1;
    case 'Q': return ExtendedF1 + 1;
    case 'R': return ExtendedF1 + 2;
    case 'S': return ExtendedF1 + 3;
    default: return 0;
  }
}

// First parameter of "CSI n ~" sequences (VT220 and xterm; 7 and 8 are
// Home and End of rxvt-like terminals).
int CodeOfTildeKey(int number) {
  switch (number) {
    case 1: case 7: return ExtendedHome;
    case 2: return ExtendedInsert;
    case 3: return ExtendedDel;
    case 4: case 8: return ExtendedEnd;
    case 5: return ExtendedPageUp;
    case 6: return ExtendedPageDown;
    case 11: case 12: case 13: case 14: case 15: return ExtendedF1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return ExtendedF1 + 5 + (number - 17);
    case 23: return ExtendedF11;
    case 24: return ExtendedF12;
    default: return 0;
  }
}

// Up to two decimal parameters separated by ';' (a missing one is 1, the
// xterm default); other parameter bytes ('?', '<', ...) are not parsed.
struct Parameters {
  int value[2] = {1, 1};
  bool plain = true;  // only digits and ';'
};

Parameters ParseParameters(const unsigned char* bytes, std::size_t count) {
  Parameters p;
  int index = 0;
  int number = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    if (b >= '0' && b <= '9') {
      number = (number < 0 ? 0 : number) * 10 + (b - '0');
      if (number > 9999) number = 9999;
    } else if (b == ';') {
      if (index < 2 && number >= 0) p.value[index] = number;
      ++index;
      number = -1;
    } else {
      p.plain = false;
    }
  }
  if (index < 2 && number >= 0) p.value[index] = number;
  if (index > 1) p.plain = false;
  return p;
}

// CSI and SS3 bodies: bytes[0] is '[' or 'O'; parameter bytes 0x30-0x3F,
// intermediate bytes 0x20-0x2F, then one final byte 0x40-0x7E.
EscapeKey DecodeControlSequence(const unsigned char* bytes, std::size_t count) {
  const bool csi = bytes[0] == '[';
  for (std::size_t i = 1; i < count; ++i) {
    const unsigned char b = bytes[i];
    if (b >= 0x40 && b <= 0x7E) {
      if (i + 1 != count) return kIgnored;  // bytes after the final byte: not one sequence
      const Parameters p = ParseParameters(bytes + 1, i - 1);
      if (!p.plain) return kIgnored;
      int code = 0;
      int modifier = 1;
      if (b == '~') {
        if (!csi) return kIgnored;
        code = CodeOfTildeKey(p.value[0]);
        modifier = p.value[1];
      } else {
        code = CodeOfLetterKey(b);
        // CSI 1 ; m A and SS3 m A (older xterm) carry the modifier.
        modifier = i - 1 == 0 ? 1 : (csi ? p.value[1] : p.value[0]);
      }
      return code == 0 ? kIgnored : MakeKey(code, modifier);
    }
    if (b < 0x20 || b > 0x3F) return kBroken;
  }
  return kIncomplete;
}

}  // namespace

EscapeKey DecodeEscapeSequence(const unsigned char* bytes, std::size_t count, int ended) {
  if (count == 0) return ended != 0 ? kLoneEsc : kIncomplete;
  const unsigned char first = bytes[0];
  if (first < 0x20 || first == 0x7F) return kLoneEsc;  // Esc, then a key of its own
  if (first == 's' || first == 'S') return {EscapeStatus::Key, ExtendedAltS, 0};
  if (first == '[' && count >= 2 && bytes[1] == '[') {
    // Linux console: CSI [ A to CSI [ E are F1 to F5.
    if (count == 2) return ended != 0 ? kIgnored : kIncomplete;
    if (bytes[2] >= 'A' && bytes[2] <= 'E') return MakeKey(ExtendedF1 + (bytes[2] - 'A'), 1);
    return bytes[2] < 0x20 ? kBroken : kIgnored;
  }
  if (first == '[' || first == 'O') {
    if (count > MaxEscapeSequence) return kIgnored;
    const EscapeKey key = DecodeControlSequence(bytes, count);
    if (key.status == EscapeStatus::Incomplete && ended != 0) return kIgnored;
    return key;
  }
  // Alt with another printable key: no DOS pair of this system.
  return kIgnored;
}
