// Escape sequences as xterm, VT220, tmux and the Linux console send them
// (xterm's ctlseqs "PC-Style Function Keys", the Linux console_codes(4)
// manual page, tmux's key tables), against the DOS extended codes of the
// IBM PC BIOS keyboard (72 Up, 80 Down, 75 Left, 77 Right, 71 Home, 79 End,
// 73 Page up, 81 Page down, 82 Insert, 83 Del, 76 keypad 5, 59-62 F1-F4,
// 63 F5, 134 F12, 84 Shift+F1, 31 Alt+S).
#include "platform/escape_sequences.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "support/case_name.h"

namespace {

struct SequenceCase {
  const char* name;
  std::string afterEsc;  // the bytes that follow ESC
  int code;
  int shift;
};

EscapeKey Decode(const std::string& bytes, int ended) {
  return DecodeEscapeSequence(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              ended);
}

class KeySequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, GivesTheDosPairOnlyWhenComplete) {
  const SequenceCase& c = GetParam();
  // Every proper prefix still waits for more bytes.
  for (std::size_t n = 0; n < c.afterEsc.size(); ++n) {
    EXPECT_EQ(Decode(c.afterEsc.substr(0, n), 0).status, EscapeStatus::Incomplete) << n;
  }
  const EscapeKey key = Decode(c.afterEsc, 0);
  EXPECT_EQ(key.status, EscapeStatus::Key);
  EXPECT_EQ(key.code, c.code);
  EXPECT_EQ(key.shift, c.shift);
}

constexpr int S = ShiftStateLeft;

INSTANTIATE_TEST_SUITE_P(
    Terminals, KeySequence,
    testing::Values(
        // xterm and tmux, normal and application cursor mode
        SequenceCase{"CsiUp", "[A", 72, 0}, SequenceCase{"CsiDown", "[B", 80, 0},
        SequenceCase{"CsiRight", "[C", 77, 0}, SequenceCase{"CsiLeft", "[D", 75, 0},
        SequenceCase{"CsiHome", "[H", 71, 0}, SequenceCase{"CsiEnd", "[F", 79, 0},
        SequenceCase{"CsiKeypad5", "[E", 76, 0}, SequenceCase{"Ss3Up", "OA", 72, 0},
        SequenceCase{"Ss3Left", "OD", 75, 0}, SequenceCase{"Ss3Home", "OH", 71, 0},
        SequenceCase{"Ss3End", "OF", 79, 0}, SequenceCase{"Ss3Keypad5", "OE", 76, 0},
        SequenceCase{"Ss3F1", "OP", 59, 0}, SequenceCase{"Ss3F4", "OS", 62, 0},
        // VT220, tmux, screen and the Linux console
        SequenceCase{"Vt220Home", "[1~", 71, 0}, SequenceCase{"Vt220Insert", "[2~", 82, 0},
        SequenceCase{"Vt220Del", "[3~", 83, 0}, SequenceCase{"Vt220End", "[4~", 79, 0},
        SequenceCase{"Vt220PageUp", "[5~", 73, 0}, SequenceCase{"Vt220PageDown", "[6~", 81, 0},
        SequenceCase{"RxvtHome", "[7~", 71, 0}, SequenceCase{"RxvtEnd", "[8~", 79, 0},
        SequenceCase{"Vt220F1", "[11~", 59, 0}, SequenceCase{"Vt220F4", "[14~", 62, 0},
        SequenceCase{"F5", "[15~", 63, 0}, SequenceCase{"F12", "[24~", 134, 0},
        SequenceCase{"LinuxF1", "[[A", 59, 0}, SequenceCase{"LinuxF4", "[[D", 62, 0},
        // Shift (modifier 2) and Shift with Ctrl (6); Ctrl alone (5) is not Shift
        SequenceCase{"ShiftUp", "[1;2A", 72, S}, SequenceCase{"ShiftPageDown", "[6;2~", 81, S},
        SequenceCase{"ShiftDel", "[3;2~", 83, S}, SequenceCase{"ShiftHome", "[1;2H", 71, S},
        SequenceCase{"CtrlShiftLeft", "[1;6D", 75, S}, SequenceCase{"CtrlLeft", "[1;5D", 75, 0},
        SequenceCase{"ShiftF1", "[1;2P", 84, S}, SequenceCase{"OldXtermShiftF2", "O2Q", 85, S},
        SequenceCase{"ShiftF3Tilde", "[13;2~", 86, S},
        // Alt+S, with and without Shift
        SequenceCase{"AltS", "s", 31, 0}, SequenceCase{"AltShiftS", "S", 31, 0}),
    CaseName());

TEST(EscapeSequence, AnEscAloneIsTheEscKey) {
  EXPECT_EQ(Decode("", 1).status, EscapeStatus::LoneEsc);
  EXPECT_EQ(Decode("", 0).status, EscapeStatus::Incomplete);
}

TEST(EscapeSequence, EscBeforeAControlByteIsEscThenThatKey) {
  // Esc Esc, Esc Enter: the first Esc stands alone, the next byte starts a key.
  EXPECT_EQ(Decode("\x1b", 0).status, EscapeStatus::LoneEsc);
  EXPECT_EQ(Decode("\r", 0).status, EscapeStatus::LoneEsc);
}

TEST(EscapeSequence, UnknownKeysAreDropped) {
  for (const char* bytes : {"[200~", "[Z", "x", "1", "[<0;3;4M", "[?1;2c"}) {
    EXPECT_EQ(Decode(bytes, 0).status, EscapeStatus::Ignored) << bytes;
  }
  // Alt+[ and Alt+O: nothing follows in time.
  EXPECT_EQ(Decode("[", 1).status, EscapeStatus::Ignored);
  EXPECT_EQ(Decode("O", 1).status, EscapeStatus::Ignored);
  EXPECT_EQ(Decode("[1;2", 1).status, EscapeStatus::Ignored);
}

TEST(EscapeSequence, AControlByteInsideASequenceBreaksIt) {
  EXPECT_EQ(Decode("[1\r", 0).status, EscapeStatus::Broken);
  EXPECT_EQ(Decode("[\x1b", 0).status, EscapeStatus::Broken);
  EXPECT_EQ(Decode("O\x1b", 0).status, EscapeStatus::Broken);
}

TEST(EscapeSequence, OverlongSequencesAreDropped) {
  EXPECT_EQ(Decode("[" + std::string(MaxEscapeSequence, '1'), 0).status, EscapeStatus::Ignored);
}

}  // namespace
