// The console keyboard read from a pipe, a file and a pseudo-terminal.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/extended_keys.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Console input from a pipe that holds `bytes` and is then closed.
class PipeKeyboard : public testing::Test {
 protected:
  void Feed(const std::string& bytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WriteAll(fds[1], bytes);
    close(fds[1]);
    readEnd_ = fds[0];
    UseConsoleInput(readEnd_);
  }
  void TearDown() override {
    UseConsoleInput(0);
    if (readEnd_ >= 0) close(readEnd_);
  }
  int readEnd_ = -1;
};

TEST_F(PipeKeyboard, BytesStandAsTheyAre) {
  // An escape sequence in a pipe is not decoded: a script types DOS pairs.
  Feed(std::string("p\0\x48\x1b[A\r", 7));
  EXPECT_EQ(KeyboardWaiting(), 0);  // never type-ahead
  const int expected[] = {'p', 0, 0x48, 27, '[', 'A', 13};
  for (const int byte : expected) {
    EXPECT_EQ(KeyboardReadByte(), byte);
    EXPECT_EQ(KeyboardShiftState(), 0);
    EXPECT_EQ(KeyboardWaiting(), 0);
  }
}

TEST_F(PipeKeyboard, EndOfInputIsReportedAtOnceAndForEver) {
  Feed("x");
  EXPECT_EQ(KeyboardReadByte(), 'x');
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(KeyboardReadByte(), -1);
  EXPECT_EQ(KeyboardWaiting(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PipeKeyboard, ALineAndThenKeys) {
  Feed("CAM1, Sonneberg\npn");
  char line[256];
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), 15);
  EXPECT_STREQ(line, "CAM1, Sonneberg");
  EXPECT_EQ(KeyboardReadByte(), 'p');  // nothing of the line was swallowed or left
  EXPECT_EQ(KeyboardReadByte(), 'n');
  EXPECT_EQ(KeyboardReadByte(), -1);
}

struct LineCase {
  const char* name;
  std::string input;
  int result;
  std::string line;
  int nextByte;  // what a key read gives afterwards
};

class PipeLine : public PipeKeyboard, public testing::WithParamInterface<LineCase> {};

TEST_P(PipeLine, IsReadUpToItsEnd) {
  const LineCase& c = GetParam();
  Feed(c.input);
  char line[256];
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), c.result);
  EXPECT_EQ(std::string(line), c.line);
  EXPECT_EQ(KeyboardReadByte(), c.nextByte);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PipeLine,
    testing::Values(
        LineCase{"Plain", "CAM1\nP", 4, "CAM1", 'P'},
        LineCase{"DosLineEnd", "CAM1\r\nP", 4, "CAM1", 'P'},
        LineCase{"CarriageReturnInside", "A\rB\nP", 3, "A\rB", 'P'},
        LineCase{"Empty", "\nP", 0, "", 'P'},
        LineCase{"EndWithoutLineEnd", "CAM1", 4, "CAM1", -1},
        LineCase{"EndOfInput", "", -1, "", -1},
        // 255 characters are kept; the rest of the line never becomes keys.
        LineCase{"Long", std::string(300, 'c') + "\nP", 255, std::string(255, 'c'), 'P'},
        LineCase{"Exactly255", std::string(255, 'c') + "\nP", 255, std::string(255, 'c'), 'P'}),
    CaseName());

TEST(FileKeyboard, AFileIsReadLikeAPipe) {
  TempDir dir;
  WriteFileBytes(dir.File("keys"), std::string("CAM\nt\0\x50", 7));
  const int fd = open(dir.File("keys").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  UseConsoleInput(fd);
  char line[16];
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), 3);
  EXPECT_EQ(KeyboardWaiting(), 0);
  EXPECT_EQ(KeyboardReadByte(), 't');
  EXPECT_EQ(KeyboardReadByte(), 0);
  EXPECT_EQ(KeyboardReadByte(), 0x50);
  EXPECT_EQ(KeyboardReadByte(), -1);
  UseConsoleInput(0);
  close(fd);
}

TEST(KeyboardProviderTest, ReplacesTheConsoleUntilRemoved) {
  static int reads = 0;
  static const KeyboardProvider provider{[] { return 1; }, [] { return ++reads; }, [] { return 3; }};
  SetKeyboardProvider(&provider);
  EXPECT_EQ(KeyboardWaiting(), 1);
  EXPECT_EQ(KeyboardReadByte(), 1);
  EXPECT_EQ(KeyboardShiftState(), 3);
  SetKeyboardProvider(nullptr);
  EXPECT_EQ(reads, 1);
}

// ---------------------------------------------------------------------------
// A pseudo-terminal: the master side types, the console reads the slave.

bool IsRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_iflag & ICRNL) == 0 && (t.c_lflag & ISIG) != 0;
}

bool IsCooked(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_iflag & ICRNL) != 0;
}

// What the terminal shows (its echo), read without waiting.
std::string Drain(int master) {
  std::string out;
  char buffer[256];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

class TerminalKeyboard : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(IsCooked(slave_));
    UseConsoleInput(slave_);
    // Raw mode from the start, so that what the test types is never echoed
    // by the line discipline before the first read.
    EXPECT_EQ(KeyboardWaiting(), 0);
    EXPECT_TRUE(IsRaw(slave_));
  }
  void TearDown() override {
    UseConsoleInput(0);
    if (!hungUp_) {
      EXPECT_TRUE(IsCooked(slave_));  // given back on every switch
    }
    close(master_);
    close(slave_);
  }
  void Type(const std::string& bytes) { WriteAll(master_, bytes); }
  int master_ = -1;
  int slave_ = -1;
  bool hungUp_ = false;
};

struct TypedKey {
  const char* name;
  std::string typed;
  int first;
  int second;  // -1: a plain byte
  int shift;
};

class TerminalKey : public TerminalKeyboard, public testing::WithParamInterface<TypedKey> {};

TEST_P(TerminalKey, BecomesItsDosBytes) {
  const TypedKey& c = GetParam();
  Type(c.typed + "z");
  EXPECT_EQ(KeyboardReadByte(), c.first);
  EXPECT_EQ(KeyboardShiftState(), c.shift);  // asked between the two bytes of a pair
  if (c.second >= 0) {
    EXPECT_EQ(KeyboardReadByte(), c.second);
  }
  EXPECT_EQ(KeyboardReadByte(), 'z');  // nothing left over
  EXPECT_EQ(KeyboardShiftState(), 0);
  EXPECT_TRUE(IsRaw(slave_));
  EXPECT_EQ(Drain(master_), "");  // no echo
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKey,
    testing::Values(TypedKey{"Enter", "\r", 13, -1, 0}, TypedKey{"Letter", "p", 'p', -1, 0},
                    TypedKey{"CtrlR", "\x12", 18, -1, 0}, TypedKey{"Backspace", "\x08", 8, -1, 0},
                    TypedKey{"Up", "\x1b[A", 0, 72, 0}, TypedKey{"UpSs3", "\x1bOA", 0, 72, 0},
                    TypedKey{"ShiftUp", "\x1b[1;2A", 0, 72, ShiftStateLeft},
                    TypedKey{"PageDown", "\x1b[6~", 0, 81, 0},
                    TypedKey{"ShiftEnd", "\x1b[1;2F", 0, 79, ShiftStateLeft},
                    TypedKey{"F2", "\x1bOQ", 0, 60, 0}, TypedKey{"LinuxF3", "\x1b[[C", 0, 61, 0},
                    TypedKey{"AltS", "\x1bs", 0, 31, 0},
                    // A NUL byte alone would take the next key as its code.
                    TypedKey{"CtrlAt", std::string(1, '\0'), 0, ExtendedCtrlAt, 0}),
    CaseName());

TEST_F(TerminalKeyboard, ALoneEscIsEscAfterAShortPause) {
  Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KeyboardReadByte(), 27);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Esc twice, then a cursor key.
  Type("\x1b\x1b\x1b[B");
  EXPECT_EQ(KeyboardReadByte(), 27);
  EXPECT_EQ(KeyboardReadByte(), 27);
  EXPECT_EQ(KeyboardReadByte(), 0);
  EXPECT_EQ(KeyboardReadByte(), 80);
}

TEST_F(TerminalKeyboard, ASequenceMayArriveInPieces) {
  std::thread typist([this] {
    Type("\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Type("5~");
  });
  EXPECT_EQ(KeyboardReadByte(), 0);
  EXPECT_EQ(KeyboardReadByte(), 73);
  typist.join();
}

TEST_F(TerminalKeyboard, UnknownKeysAreSkipped) {
  Type("\x1b[Z\x1b[200~q");  // Shift+Tab, start of a bracketed paste
  EXPECT_EQ(KeyboardReadByte(), 'q');
}

TEST_F(TerminalKeyboard, TypeAheadIsWaiting) {
  Type("\x1b[Cx");
  EXPECT_NE(KeyboardWaiting(), 0);
  EXPECT_EQ(KeyboardReadByte(), 0);
  EXPECT_NE(KeyboardWaiting(), 0);  // the second byte of the pair
  EXPECT_EQ(KeyboardReadByte(), 77);
  EXPECT_NE(KeyboardWaiting(), 0);
  EXPECT_EQ(KeyboardReadByte(), 'x');
  EXPECT_EQ(KeyboardWaiting(), 0);
}

TEST_F(TerminalKeyboard, TheLineIsEditedInRawModeWithItsOwnEcho) {
  Type("p");
  EXPECT_EQ(KeyboardReadByte(), 'p');
  // The terminal stays in raw mode, so the line may be typed at once: the
  // line discipline never echoes it.
  Type("CAM1\r");
  char line[256];
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), 4);
  EXPECT_STREQ(line, "CAM1");
  EXPECT_TRUE(IsRaw(slave_));
  EXPECT_EQ(Drain(master_), "CAM1\r\n");  // "\n" as the terminal sends it on
  EXPECT_EQ(KeyboardWaiting(), 0);
  Type("\r");
  EXPECT_EQ(KeyboardReadByte(), 13);
}

// The text that a terminal shows after `echo`, on a line of its own: every
// character takes one cell, a backspace moves one cell to the left, a
// carriage return to the first cell; what is written over a cell replaces
// it.  Trailing blanks are not shown.
std::string ShownText(const std::string& echo) {
  std::vector<std::string> cells;
  std::size_t column = 0;
  for (std::size_t i = 0; i < echo.size();) {
    const unsigned char byte = static_cast<unsigned char>(echo[i]);
    std::size_t length = 1;
    if (byte >= 0xF0) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
    }
    if (byte == '\b') {
      if (column > 0) --column;
    } else if (byte == '\r') {
      column = 0;
    } else if (byte != '\n') {
      if (cells.size() <= column) cells.resize(column + 1, " ");
      cells[column++] = echo.substr(i, length);
    }
    i += length;
  }
  std::string text;
  for (const std::string& cell : cells) text += cell;
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct EditedLineCase {
  const char* name;
  std::string typed;  // with its Enter
  std::string line;   // the line read, and what the terminal shows
  int size = 256;     // room given to ReadConsoleLine
};

class TerminalLine : public TerminalKeyboard, public testing::WithParamInterface<EditedLineCase> {};

TEST_P(TerminalLine, HoldsTheTextShown) {
  const EditedLineCase& c = GetParam();
  Type(c.typed);
  char line[256];
  EXPECT_EQ(ReadConsoleLine(line, c.size), static_cast<int>(c.line.size()));
  EXPECT_EQ(std::string(line), c.line);
  const std::string echo = Drain(master_);
  EXPECT_EQ(ShownText(echo), c.line) << echo;
  for (const char byte : std::string(line)) EXPECT_GE(static_cast<unsigned char>(byte), 0x20);
}

// Escape sequences as xterm sends them: Left ESC [ D, Right ESC [ C, Home
// ESC [ H, End ESC [ F, Delete ESC [ 3 ~, Up ESC [ A, F1 ESC O P; Backspace
// is DEL (0x7F) or Ctrl-H.  "é" is C3 A9, "€" E2 82 AC, U+1F600 F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Edits, TerminalLine,
    testing::Values(
        EditedLineCase{"Plain", "CAM1\r", "CAM1"},
        // CAM, the cursor back before A, X inserted and taken back, é there.
        EditedLineCase{"LeftLeftXBackspaceUtf8", "CAM\x1b[D\x1b[DX\x7f\xc3\xa9\r", "C\xc3\xa9" "AM"},
        EditedLineCase{"HomeDeleteEnd", "abc\x1b[H\x1b[3~\x1b[F" "d\r", "bcd"},
        EditedLineCase{"RightOverAUtf8Letter", "\xc3\xa9z\x1b[H\x1b[Cy\x08x\r", "\xc3\xa9xz"},
        EditedLineCase{"KeysWithNothingToDo", "\x1b[D\x7f" "ab\x1b[C\x1b[3~\r", "ab"},
        EditedLineCase{"OtherKeysAndControlBytesAreDropped", "a\x1b[A\x1bOP\t\x01" "b\x1b\x1bsc\x1b[200~\r",
                       "abc"},
        EditedLineCase{"BackspaceTakesAWholeLetter", "\xe2\x82\xac\xf0\x9f\x98\x80\x7fx\r", "\xe2\x82\xacx"},
        EditedLineCase{"BytesOfNoUtf8LetterAreDropped", "a\xff\xc3" "b\xa9\r", "ab"},
        // Room for 5 bytes: "é" would need a sixth and is not taken.
        EditedLineCase{"ALetterThatDoesNotFitIsNotTaken", "abcd\xc3\xa9" "e\r", "abcde", 6},
        EditedLineCase{"CtrlJEndsItToo", "ab\n", "ab"}),
    CaseName());

TEST_F(TerminalKeyboard, AHangUpEndsTheInput) {
  Type("k");
  EXPECT_EQ(KeyboardReadByte(), 'k');
  close(master_);
  master_ = open("/dev/null", O_RDONLY);  // keeps TearDown's close harmless
  hungUp_ = true;
  EXPECT_EQ(KeyboardWaiting(), 0);
  EXPECT_EQ(KeyboardReadByte(), -1);
  EXPECT_EQ(KeyboardWaiting(), 0);
}

// A hang-up in the middle of a line whose only key was dropped (Ctrl-A): an
// empty line, as from a pipe; only the next read finds the end before any
// byte.
TEST_F(TerminalKeyboard, AHangUpCutsTheLine) {
  Type("\x01");
  // The bytes are read ahead into the console's buffer before the hang-up,
  // which may drop what the terminal still holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (KeyboardWaiting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(master_);
  master_ = open("/dev/null", O_RDONLY);
  hungUp_ = true;
  char line[256];
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), 0);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(ReadConsoleLine(line, sizeof line), -1);
}

// The terminal's settings come back when the program ends, whichever way.
enum class Ending { Exit, Signal };

struct EndingCase {
  const char* name;
  Ending how;
  int signal;
};

class TerminalRestore : public TerminalKeyboard, public testing::WithParamInterface<EndingCase> {};

TEST_P(TerminalRestore, GivesTheSettingsBack) {
  const EndingCase& c = GetParam();
  Type("k");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UseConsoleInput(slave_);
    if (KeyboardReadByte() != 'k') _exit(3);
    if (c.how == Ending::Exit) std::exit(7);  // as EndProgram and a return from main do
    (void)KeyboardReadByte();  // waits until the signal ends the program
    _exit(4);
  }
  if (c.how == Ending::Signal) {
    // Wait until the child has read its key and waits in raw mode.
    for (int i = 0; i < 500 && !IsRaw(slave_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, c.signal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (c.how == Ending::Signal) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
  EXPECT_TRUE(IsCooked(slave_));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalRestore,
    testing::Values(EndingCase{"Exit", Ending::Exit, 0},
                    EndingCase{"CtrlC", Ending::Signal, SIGINT},
                    EndingCase{"Term", Ending::Signal, SIGTERM},
                    EndingCase{"HangUp", Ending::Signal, SIGHUP}),
    CaseName());

}  // namespace
