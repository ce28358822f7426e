// The key path on arbitrary byte streams: the console keyboard over a fake
// device (a terminal with its escape sequences, or a pipe), optionally a
// camera-name line first, then keys until the end of input through one of
// the key readers.
//
// Input: byte 0 chooses the device and the reader (see Options), byte 1 the
// burst length (the bytes come in bursts of that many with a pause before
// each later one; 0: no pause), the rest is what the device delivers.
//
// Checked: every key is a code of the key table (or 0, or the end of input),
// the readers that dump never return the dump key, the Shift state is one
// the layer reports, the end of input comes and stays, no read waits for
// ever; a pipe delivers exactly the DOS pairs of its bytes and never counts
// as type-ahead, and a terminal without escape sequences delivers one key
// per byte; the line of a pipe holds the bytes before the line end, cut to
// its buffer; the line of a terminal, which is edited as it is typed, holds
// whole UTF-8 characters and no control byte, and plain printable text
// stands in it as typed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "support/fake_terminal.h"
#include "support/fuzz_support.h"
#include "tool/console/keys.h"

namespace {

enum class Reader { ReadKey, GetKeyWithDump, PollKeyWithDump, ReadKeyAfterWaiting };

struct Options {
  bool terminal;      // bit 0
  bool lineFirst;     // bit 1
  Reader reader;      // bits 2-3
  int lineSize;       // bits 4-5: 256 (the tool's), 1, 2 or 8 bytes
  std::size_t burst;  // byte 1
};

Options OptionsOf(std::uint8_t flags, std::uint8_t burst) {
  static constexpr int kLineSizes[] = {256, 1, 2, 8};
  return {(flags & 1) != 0, (flags & 2) != 0, static_cast<Reader>((flags >> 2) & 3),
          kLineSizes[(flags >> 4) & 3], burst};
}

bool IsKeyCode(int key) {
  if (key == KeyEndOfInput) return true;
  if (key >= 0 && key <= 255) return true;  // characters, and 0 for an extended key without a code
  if (key == 269) return false;             // cursor left is 289
  return (key >= KeyEnter && key <= KeyScreenDump) || key == KeyLeft;
}

int ReadOne(Reader reader) {
  switch (reader) {
    case Reader::ReadKey:
      return ReadKey();
    case Reader::GetKeyWithDump:
      return GetKeyWithDump(0);
    case Reader::PollKeyWithDump:
      return PollKeyWithDump(0);
    case Reader::ReadKeyAfterWaiting: {
      const int waiting = KeyboardWaiting();
      FUZZ_CHECK(waiting == 0 || waiting == 1);
      return ReadKey();
    }
  }
  return KeyEndOfInput;
}

// What the readers make of a key code: the dump key is consumed by
// GetKeyWithDump and gives 0 from PollKeyWithDump.
std::vector<int> AsReaderSees(const std::vector<int>& keys, Reader reader) {
  std::vector<int> seen;
  for (const int key : keys) {
    if (key == KeyScreenDump && reader == Reader::GetKeyWithDump) continue;
    seen.push_back(key == KeyScreenDump && reader == Reader::PollKeyWithDump ? 0 : key);
  }
  return seen;
}

// The bytes of a DOS console: a 0 byte and the next byte are one extended key.
std::vector<int> DosConsoleKeys(const std::uint8_t* bytes, std::size_t size) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      keys.push_back(TranslateKey(bytes[i], 0, 0));
    } else {
      if (++i == size) break;  // the end of input within the pair
      keys.push_back(TranslateExtendedKey(bytes[i], 0));
    }
  }
  return keys;
}

// A terminal without escape sequences: one key per byte; the NUL of
// Ctrl-@ is the keyboard's extended key 3, which has no key code.
std::vector<int> PlainTerminalKeys(const std::uint8_t* bytes, std::size_t size) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < size; ++i) keys.push_back(bytes[i] == 0 ? 0 : TranslateKey(bytes[i], 0, 0));
  return keys;
}

// True when text[0, size) is a run of whole UTF-8 characters (by the form
// of their bytes: a lead byte and its continuation bytes).
bool WholeUtf8Characters(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else {
      return false;
    }
    if (i + length > size) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Reads the camera-name line into a buffer of exactly `size` bytes and
// checks it against the bytes; returns how many bytes the line used (0 for
// a terminal line with an escape sequence, whose end is not told here).
std::size_t CheckLine(const std::uint8_t* bytes, std::size_t size, int lineSize, bool terminal) {
  const auto line = std::make_unique<char[]>(static_cast<std::size_t>(lineSize));
  const int stored = ReadConsoleLine(line.get(), lineSize);

  if (terminal) {
    // Enter (CR) or Ctrl-J (LF) ends the edited line.
    std::size_t total = 0;
    while (total < size && bytes[total] != '\r' && bytes[total] != '\n') ++total;
    const bool lineEnd = total < size;
    FUZZ_CHECK(stored >= -1 && stored < lineSize);
    if (stored >= 0) {
      const auto length = static_cast<std::size_t>(stored);
      FUZZ_CHECK(line[length] == '\0');
      for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
      }
      FUZZ_CHECK(WholeUtf8Characters(line.get(), length));
    }
    if (std::memchr(bytes, 27, total) != nullptr) return 0;
    bool printable = true;
    for (std::size_t i = 0; i < total; ++i) printable = printable && bytes[i] >= 0x20 && bytes[i] < 0x7F;
    if (printable) {
      // Characters that no longer fit are not taken.
      const std::size_t room = static_cast<std::size_t>(lineSize - 1);
      const std::size_t expected = total < room ? total : room;
      if (total == 0 && !lineEnd) {
        FUZZ_CHECK(stored == -1);
      } else {
        FUZZ_CHECK(stored == static_cast<int>(expected));
        FUZZ_CHECK(std::memcmp(line.get(), bytes, expected) == 0);
      }
    }
    return lineEnd ? total + 1 : total;
  }

  std::size_t total = 0;
  while (total < size && bytes[total] != '\n') ++total;
  const bool lineEnd = total < size;
  if (total == 0 && !lineEnd) {
    FUZZ_CHECK(stored == -1);
    return 0;
  }
  std::size_t expected =
      total < static_cast<std::size_t>(lineSize - 1) ? total : static_cast<std::size_t>(lineSize - 1);
  // "\r\n" ends a line as "\n" does, unless the line was cut before the '\r'.
  if (lineEnd && total > 0 && bytes[total - 1] == '\r' && expected == total) --expected;
  FUZZ_CHECK(stored == static_cast<int>(expected));
  FUZZ_CHECK(line[expected] == '\0');
  FUZZ_CHECK(std::memcmp(line.get(), bytes, expected) == 0);
  return lineEnd ? total + 1 : total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Options options = OptionsOf(data[0], data[1]);
  const std::uint8_t* bytes = data + 2;
  const std::size_t count = size - 2;

  ScreenDumpCounter = 0;
  UseConsoleInput(OpenFakeKeyboard(bytes, count, options.terminal, options.burst));
  std::size_t used = 0;
  if (options.lineFirst) used = CheckLine(bytes, count, options.lineSize, options.terminal);

  std::vector<int> keys;
  // Every key takes at least one byte; one more read gives the end.
  for (std::size_t reads = 0; reads <= count - used + 1; ++reads) {
    const int key = ReadOne(options.reader);
    FUZZ_CHECK(IsKeyCode(key));
    const int shift = IsShiftDown();
    FUZZ_CHECK(shift == 0 || (options.terminal && shift == ShiftStateLeft));
    if (key == KeyEndOfInput) break;
    keys.push_back(key);
  }
  FUZZ_CHECK(keys.size() <= count - used);
  // The end of input stays.
  FUZZ_CHECK(ReadOne(options.reader) == KeyEndOfInput);
  FUZZ_CHECK(KeyboardReadByte() == -1);
  for (const int key : keys) {
    if (options.reader == Reader::GetKeyWithDump) FUZZ_CHECK(key != KeyScreenDump);
    if (options.reader == Reader::PollKeyWithDump) FUZZ_CHECK(key != KeyScreenDump);
  }

  const std::uint8_t* rest = bytes + used;
  const std::size_t restSize = count - used;
  if (!options.terminal) {
    FUZZ_CHECK(keys == AsReaderSees(DosConsoleKeys(rest, restSize), options.reader));
    FUZZ_CHECK(KeyboardWaiting() == 0);
  } else if (std::memchr(rest, 27, restSize) == nullptr) {
    FUZZ_CHECK(keys == AsReaderSees(PlainTerminalKeys(rest, restSize), options.reader));
  }
  UseConsoleInput(0);
  return 0;
}
