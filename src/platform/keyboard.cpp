#include "platform/keyboard.h"

#include <cerrno>
#include <cstddef>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "platform/escape_sequences.h"
#include "platform/extended_keys.h"
#include "platform/line_editor.h"
#include "platform/terminal_mode.h"

namespace {

// How long the rest of an escape sequence may take after its ESC byte, ms.
// Terminals send a sequence in one write, so a pause this long after an ESC
// means the Esc key itself.
constexpr int kEscapeTimeoutMs = 100;

constexpr int kEndOfInput = -1;
constexpr int kTimedOut = -2;

const KeyboardProvider* gProvider = nullptr;

// The console: standard input, or the descriptor of UseConsoleInput.  All
// reads of it go through `buffer`, so that a line read and key reads share
// what was read ahead.
struct Console {
  int fd = 0;
  bool probed = false;
  bool terminal = false;
  bool ended = false;  // end of input seen (or a read error); stays
  unsigned char buffer[512] = {};
  std::size_t pos = 0;
  std::size_t len = 0;
  int pendingCode = -1;  // second byte of a DOS pair still to be read
  int shift = 0;         // Shift flags of the most recent key
};

Console gConsole;

void Probe() {
  if (gConsole.probed) return;
  gConsole.probed = true;
  gConsole.terminal = isatty(gConsole.fd) != 0;
}

// Fills the buffer with what one read() gives; false at the end of input.
bool Refill() {
  ssize_t n = 0;
  do {
    n = read(gConsole.fd, gConsole.buffer, sizeof gConsole.buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    gConsole.ended = true;
    return false;
  }
  gConsole.pos = 0;
  gConsole.len = static_cast<std::size_t>(n);
  return true;
}

// True when input can be read without waiting longer than timeoutMs.
bool Readable(int timeoutMs) {
  pollfd p{gConsole.fd, POLLIN, 0};
  int r = 0;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r != 0;  // an error or a hang-up lets the read report the end
}

// Next byte of the console; waits for ever (timeoutMs < 0) or at most
// timeoutMs.  Returns the byte, kEndOfInput or kTimedOut.
int NextRawByte(int timeoutMs) {
  if (gConsole.pos < gConsole.len) return gConsole.buffer[gConsole.pos++];
  if (gConsole.ended) return kEndOfInput;
  if (timeoutMs >= 0 && !Readable(timeoutMs)) return kTimedOut;
  if (!Refill()) return kEndOfInput;
  return gConsole.buffer[gConsole.pos++];
}

// Steps back over the byte that NextRawByte has just returned.
void UnreadRawByte() {
  if (gConsole.pos > 0) --gConsole.pos;
}

// A key from a terminal in raw mode: a plain byte, or the first byte (0) of
// a DOS pair whose code waits in pendingCode.
int ReadTerminalByte() {
  for (;;) {
    const int first = NextRawByte(-1);
    if (first < 0) return kEndOfInput;
    gConsole.shift = 0;
    if (first == 0) {
      // Ctrl-@ (Ctrl-Space, Ctrl-2): the terminal sends a NUL byte, the DOS
      // keyboard an extended key.  Given alone, the 0 would make the next
      // key the code of a pair.
      gConsole.pendingCode = ExtendedCtrlAt;
      return 0;
    }
    if (first != 27) return first;

    unsigned char sequence[MaxEscapeSequence + 1];
    std::size_t count = 0;
    EscapeKey key{EscapeStatus::Incomplete, 0, 0};
    while (key.status == EscapeStatus::Incomplete) {
      const int next = NextRawByte(kEscapeTimeoutMs);
      const int ended = next < 0 ? 1 : 0;
      if (next >= 0) sequence[count++] = static_cast<unsigned char>(next);
      key = DecodeEscapeSequence(sequence, count, ended);
      if (key.status == EscapeStatus::Incomplete && count > MaxEscapeSequence) {
        key.status = EscapeStatus::Ignored;
      }
    }
    switch (key.status) {
      case EscapeStatus::Key:
        gConsole.shift = key.shift;
        gConsole.pendingCode = key.code;
        return 0;
      case EscapeStatus::LoneEsc:
        if (count > 0) UnreadRawByte();
        return 27;
      case EscapeStatus::Broken:
        UnreadRawByte();
        break;
      case EscapeStatus::Ignored:
      case EscapeStatus::Incomplete:
        break;
    }
  }
}

int ConsoleReadByte() {
  Probe();
  if (gConsole.pendingCode >= 0) {
    const int code = gConsole.pendingCode;
    gConsole.pendingCode = -1;
    return code;
  }
  if (gConsole.terminal && EnterRawMode(gConsole.fd) != 0) return ReadTerminalByte();
  // A pipe or a file: DOS console bytes as they stand.
  return NextRawByte(-1);
}

int ConsoleWaiting() {
  Probe();
  // Scripted input is never type-ahead.
  if (!gConsole.terminal) return 0;
  if (gConsole.pendingCode >= 0 || gConsole.pos < gConsole.len) return 1;
  if (gConsole.ended || EnterRawMode(gConsole.fd) == 0) return 0;
  // Read what is there, so that a hang-up ends the input instead of being
  // reported as a waiting key again and again.
  return Readable(0) && Refill() ? 1 : 0;
}

int ConsoleShiftState() {
  Probe();
  return gConsole.terminal ? gConsole.shift : 0;
}

}  // namespace

int KeyboardWaiting() { return gProvider != nullptr ? gProvider->waiting() : ConsoleWaiting(); }

int KeyboardReadByte() { return gProvider != nullptr ? gProvider->readByte() : ConsoleReadByte(); }

int KeyboardShiftState() {
  return gProvider != nullptr ? gProvider->shiftState() : ConsoleShiftState();
}

void SetKeyboardProvider(const KeyboardProvider* provider) { gProvider = provider; }

namespace {

// Sends `bytes` to the terminal of the console, as its own echo would.
void Echo(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(gConsole.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The editing key of an extended code; false for the other extended keys.
bool LineEditKeyOf(int code, LineEditKey* key) {
  switch (code) {
    case ExtendedLeft:
      *key = LineEditKey::Left;
      return true;
    case ExtendedRight:
      *key = LineEditKey::Right;
      return true;
    case ExtendedHome:
      *key = LineEditKey::Home;
      return true;
    case ExtendedEnd:
      *key = LineEditKey::End;
      return true;
    case ExtendedDel:
      *key = LineEditKey::Delete;
      return true;
    default:
      return false;
  }
}

// The line from a terminal in raw mode, edited here (see LineEditKey) and
// echoed as it changes; Enter ends it.  Other control keys, escape sequences
// of other keys and bytes that are no UTF-8 character are dropped, so the
// line is the text that the operator sees.  Returns the text, also when the
// input ends; *endedFirst tells whether it ended before any key of the line.
std::string EditTerminalLine(std::size_t limit, bool* endedFirst) {
  EditedLine line;
  line.limit = limit;
  constexpr int kNoByte = -3;
  int pending = kNoByte;  // a byte read while a character's bytes were gathered
  for (bool first = true;; first = false) {
    const int byte = pending != kNoByte ? pending : ReadTerminalByte();
    pending = kNoByte;
    if (byte == kEndOfInput) {
      *endedFirst = first;
      return line.text;
    }
    if (byte == '\r' || byte == '\n') break;
    LineEditKey key = LineEditKey::End;
    if (byte == 0) {
      // An extended key, whose code ReadTerminalByte left for the next read.
      const int code = gConsole.pendingCode;
      gConsole.pendingCode = -1;
      if (LineEditKeyOf(code, &key)) Echo(EditLine(&line, key));
    } else if (byte == 8 || byte == 127) {
      Echo(EditLine(&line, LineEditKey::Backspace));
    } else if (byte >= 0x20) {
      const int length = Utf8SequenceLength(static_cast<unsigned char>(byte));
      std::string character(1, static_cast<char>(byte));
      while (length > 0 && character.size() < static_cast<std::size_t>(length)) {
        const int next = ReadTerminalByte();
        if (next < 0x80 || next > 0xBF) {
          pending = next;
          break;
        }
        character += static_cast<char>(next);
      }
      if (character.size() == static_cast<std::size_t>(length)) Echo(InsertIntoLine(&line, character));
    }
  }
  // The line end as the terminal's own echo gives it (its output settings
  // turn it into carriage return and line feed).
  Echo(EditLine(&line, LineEditKey::End) + "\n");
  return line.text;
}

}  // namespace

int ReadConsoleLine(char* line, int size) {
  Probe();
  gConsole.pendingCode = -1;
  if (gConsole.terminal && EnterRawMode(gConsole.fd) != 0) {
    bool endedFirst = false;
    const std::string text = EditTerminalLine(size > 0 ? static_cast<std::size_t>(size - 1) : 0, &endedFirst);
    if (size > 0) {
      text.copy(line, text.size());
      line[text.size()] = '\0';
    }
    return endedFirst ? -1 : static_cast<int>(text.size());
  }
  // A pipe or a file (or a terminal that does not take raw mode): the line
  // as it stands.
  LeaveRawMode();
  int stored = 0;
  int total = 0;
  int last = -1;
  bool lineEnd = false;
  for (;;) {
    const int byte = NextRawByte(-1);
    if (byte < 0) break;
    if (byte == '\n') {
      lineEnd = true;
      break;
    }
    ++total;
    last = byte;
    if (stored < size - 1) line[stored++] = static_cast<char>(byte);
  }
  // "\r\n" ends a line of a DOS text file just as "\n" does.
  if (lineEnd && last == '\r' && stored == total) --stored;
  if (size > 0) line[stored] = '\0';
  return total == 0 && !lineEnd ? -1 : stored;
}

void UseConsoleInput(int fd) {
  LeaveRawMode();
  gConsole = Console{};
  gConsole.fd = fd;
}
