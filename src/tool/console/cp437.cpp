/*
 * Converts text to UTF-8 for the terminal and the logs. Cp437ToUtf8 maps every byte above 127
 * through kUpperHalf. MessageTextToUtf8 walks the text one character at a time with
 * MessageCharacterLength: it copies each well-formed UTF-8 sequence unchanged and maps only the
 * remaining high bytes through the same table. WriteMessageText, FormatMessageText and
 * PrintMessageText all end in MessageTextToUtf8; the formatting ones first let vsnprintf size the
 * text, so no message is cut.
 */
#include "tool/console/cp437.h"

#include <cstdint>

namespace {

// Unicode code points of code page 437 bytes 0x80 to 0xFF.
constexpr std::uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Only kUpperHalf entries reach this, and none is below 0x80, so the one-byte form never occurs
// and a 16-bit value needs at most three bytes. Example: 0x00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, std::uint16_t code) {
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence of two to four bytes that starts
// at `p` (zero-terminated), or 0: no overlong forms, no surrogates, nothing
// above U+10FFFF.
int WellFormedSequenceLength(const unsigned char* p) {
  const unsigned char lead = p[0];
  int length = 0;
  unsigned char low = 0x80;  // range of the second byte
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A second byte of at least 0xA0 after 0xE0 rules out overlong forms; at most 0x9F after 0xED
    // rules out the surrogates U+D800 to U+DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // At least 0x90 after 0xF0 rules out overlong four-byte forms; at most 0x8F after 0xF4 stops
    // at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The zero terminator is below every allowed low, so a text that ends early fails here or in the
  // loop before any byte past it is read.
  if (p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  return length;
}

}  // namespace

std::string Cp437ToUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      out += *p;
    } else {
      AppendUtf8(out, kUpperHalf[byte - 0x80]);
    }
  }
  return out;
}

int MessageCharacterLength(const char* text) {
  const auto byte = static_cast<unsigned char>(*text);
  const int length = byte < 0x80 ? 0 : WellFormedSequenceLength(reinterpret_cast<const unsigned char*>(text));
  // A zero from the check means no well-formed sequence: the byte counts alone and is read as code
  // page 437.
  return length > 0 ? length : 1;
}

std::string MessageTextToUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0';) {
    const auto byte = static_cast<unsigned char>(*p);
    const int length = MessageCharacterLength(p);
    if (byte < 0x80) {
      out += *p;
    } else if (length > 1) {
      out.append(p, static_cast<std::size_t>(length));
    } else {
      AppendUtf8(out, kUpperHalf[byte - 0x80]);
    }
    // Skipping the whole sequence keeps its continuation bytes from being mapped again as code
    // page 437.
    p += length;
  }
  return out;
}

void WriteMessageText(const char* text, std::FILE* stream) {
  const std::string utf8 = MessageTextToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

std::string FormatMessageText(const char* format, std::va_list args) {
  std::va_list again;
  // The sizing call consumes args, so the second call needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0U, '\0');
  // size + 1 lets vsnprintf put its terminating zero in the string's own terminator slot; a
  // negative length (a format error) leaves the text empty.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return MessageTextToUtf8(text.c_str());
}

void PrintMessageText(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatMessageText(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), stdout);
}
