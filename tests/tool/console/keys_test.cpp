// Key codes: the expected values are the key table of the system's key
// reading (character codes from ASCII, extended codes of the IBM PC BIOS
// keyboard: 72 Up, 80 Down, 75 Left, 77 Right, 71 Home, 79 End, 73 Page up,
// 81 Page down, 82 Insert, 83 Del, 76 keypad 5, 59-62 F1-F4, 31 Alt+S).
#include "tool/console/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/extended_keys.h"
#include "platform/imaging.h"
#include "platform/keyboard.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

struct KeyCase {
  const char* name;
  int input;
  int shift;
  int expected;
};

class TranslateKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTable, GivesTheKeyCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateKey(c.input, c.shift, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TranslateKeyTable,
    testing::Values(KeyCase{"Backspace", 8, 0, 258}, KeyCase{"Enter", 13, 0, 256},
                    KeyCase{"CtrlO", 15, 0, 276}, KeyCase{"CtrlR", 18, 0, 277},
                    KeyCase{"CtrlU", 21, 0, 278}, KeyCase{"CtrlX", 24, 0, 279},
                    KeyCase{"Esc", 27, 0, 257}, KeyCase{"Plus", '+', 0, 260},
                    KeyCase{"ShiftPlus", '+', 1, 274}, KeyCase{"Minus", '-', 0, 261},
                    KeyCase{"ShiftMinus", '-', 2, 275}, KeyCase{"LetterS", 'S', 0, 'S'},
                    KeyCase{"LetterSmallS", 's', 0, 's'}, KeyCase{"Digit8", '8', 0, '8'},
                    KeyCase{"ShiftedDigit5", '5', 1, '5'}, KeyCase{"LineFeed", 10, 0, 10},
                    KeyCase{"Tab", 9, 0, 9}),
    CaseName());

TEST(TranslateKey, DumpLettersMakeSTheDumpKey) {
  EXPECT_EQ(TranslateKey('S', 0, 1), 280);
  EXPECT_EQ(TranslateKey('s', 1, 1), 280);
  EXPECT_EQ(TranslateKey('t', 0, 1), 't');
  EXPECT_EQ(TranslateKey(13, 0, 1), 256);
}

class TranslateExtendedKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateExtendedKeyTable, GivesTheKeyCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateExtendedKey(c.input, c.shift), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ExtendedCodes, TranslateExtendedKeyTable,
    testing::Values(
        // the cursor block without Shift, and with Shift the keypad digits
        KeyCase{"Home", 71, 0, 266}, KeyCase{"ShiftHome", 71, 1, '7'},
        KeyCase{"Up", 72, 0, 267}, KeyCase{"ShiftUp", 72, 2, '8'},
        KeyCase{"PageUp", 73, 0, 268}, KeyCase{"ShiftPageUp", 73, 3, '9'},
        KeyCase{"Left", 75, 0, 289}, KeyCase{"ShiftLeft", 75, 1, '4'},
        KeyCase{"Right", 77, 0, 270}, KeyCase{"ShiftRight", 77, 1, '6'},
        KeyCase{"End", 79, 0, 271}, KeyCase{"ShiftEnd", 79, 1, '1'},
        KeyCase{"Down", 80, 0, 272}, KeyCase{"ShiftDown", 80, 1, '2'},
        KeyCase{"PageDown", 81, 0, 273}, KeyCase{"ShiftPageDown", 81, 1, '3'},
        // keys whose code ignores Shift
        KeyCase{"Del", 83, 0, 259}, KeyCase{"ShiftDel", 83, 1, 259},
        KeyCase{"F1", 59, 0, 262}, KeyCase{"F4", 62, 1, 265},
        KeyCase{"AltS", 31, 0, 280}, KeyCase{"ShiftAltS", 31, 1, 280},
        // the extended codes 49 to 57 without 53 stand for themselves
        KeyCase{"Code49", 49, 0, 49}, KeyCase{"Code52", 52, 0, 52}, KeyCase{"Code54", 54, 0, 54},
        KeyCase{"Code57", 57, 1, 57}, KeyCase{"Code53", 53, 0, 0},
        // every other extended code gives 0
        KeyCase{"Insert", 82, 0, 0}, KeyCase{"ShiftInsert", 82, 1, 0},
        KeyCase{"Keypad5", 76, 0, 0}, KeyCase{"F5", 63, 0, 0}, KeyCase{"ShiftF1", 84, 1, 0},
        KeyCase{"Code0", 0, 0, 0}, KeyCase{"Code48", 48, 0, 0}, KeyCase{"Code58", 58, 0, 0},
        KeyCase{"Code255", 255, 0, 0}),
    CaseName());

// A scripted keyboard: each byte comes with the Shift flags the BIOS would
// report while it is read.
struct ScriptedKeyboard {
  static inline std::vector<std::pair<int, int>> bytes;
  static inline std::size_t next = 0;
  static inline int shift = 0;
  static int Waiting() { return 0; }
  static int ReadByte() {
    if (next >= bytes.size()) return -1;
    shift = bytes[next].second;
    return bytes[next++].first;
  }
  static int ShiftState() { return shift; }
};

class KeyReading : public testing::Test {
 protected:
  void Script(std::vector<std::pair<int, int>> bytes) {
    ScriptedKeyboard::bytes = std::move(bytes);
    ScriptedKeyboard::next = 0;
    ScriptedKeyboard::shift = 0;
    SetKeyboardProvider(&provider_);
  }
  void TearDown() override { SetKeyboardProvider(nullptr); }
  const KeyboardProvider provider_{ScriptedKeyboard::Waiting, ScriptedKeyboard::ReadByte,
                                   ScriptedKeyboard::ShiftState};
};

TEST_F(KeyReading, ReadKeyTranslatesPairsAndPlainBytes) {
  Script({{'S', 1}, {0, 2}, {72, 2}, {0, 0}, {72, 0}, {'+', 1}, {'+', 0}, {0, 0}, {31, 0}});
  EXPECT_EQ(ReadKey(), 'S');  // the letter stays a letter in ReadKey
  EXPECT_EQ(ReadKey(), '8');  // Shift + Cursor up
  EXPECT_EQ(ReadKey(), 267);
  EXPECT_EQ(ReadKey(), 274);
  EXPECT_EQ(ReadKey(), 260);
  EXPECT_EQ(ReadKey(), 280);  // Alt+S
  EXPECT_EQ(ReadKey(), KeyEndOfInput);
}

TEST_F(KeyReading, ShiftIsAskedBeforeTheSecondByteOfAPair) {
  // The Shift flags that stand when the 0 byte has been read count.
  Script({{0, 1}, {80, 0}});
  EXPECT_EQ(ReadKey(), '2');
}

TEST_F(KeyReading, IsShiftDownMasksTheShiftBits) {
  Script({{'a', 4}, {'b', 6}});
  (void)ReadKey();
  EXPECT_EQ(IsShiftDown(), 0);  // Ctrl alone
  (void)ReadKey();
  EXPECT_EQ(IsShiftDown(), 2);
}

TEST_F(KeyReading, TwoDumpKeysThenEnter) {
  Script({{0, 0}, {31, 0}, {0, 0}, {31, 0}, {13, 0}});
  const std::int32_t before = ScreenDumpCounter;
  EXPECT_EQ(GetKeyWithDump(0), KeyEnter);
  EXPECT_EQ(ScreenDumpCounter, before + 2);
}

TEST_F(KeyReading, PollKeyWithDumpGivesZeroAfterADump) {
  Script({{0, 0}, {31, 0}, {'x', 0}});
  const std::int32_t before = ScreenDumpCounter;
  EXPECT_EQ(PollKeyWithDump(0), 0);
  EXPECT_EQ(ScreenDumpCounter, before + 1);
  EXPECT_EQ(PollKeyWithDump(0), 'x');
  EXPECT_EQ(ScreenDumpCounter, before + 1);
}

TEST_F(KeyReading, EndOfInputEndsEveryReader) {
  // Also in the middle of a pair, and again on every later call.
  Script({{0, 0}});
  EXPECT_EQ(GetKeyWithDump(0), KeyEndOfInput);
  EXPECT_EQ(PollKeyWithDump(0), KeyEndOfInput);
  EXPECT_EQ(ReadKey(), KeyEndOfInput);
  Script({{0, 0}, {31, 0}});
  EXPECT_EQ(GetKeyWithDump(0), KeyEndOfInput);
}

// The dump of a buffer is an 8-bit BMP (1078 bytes of headers and grey
// palette, then the rows bottom-up) of the buffer's pixels, numbered from
// the counter.
TEST_F(KeyReading, DumpKeysWriteTheBufferToNumberedFiles) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ::setenv("KESTRIX_HEADLESS", "1", 1);
  const long app = MappAlloc(M_DEFAULT, nullptr);
  const long sys = MsysAlloc(ImagingSystemVga, M_DEFAULT, M_DEFAULT, nullptr);
  const long screen = MbufAlloc2d(sys, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  std::vector<std::uint8_t> pixels(1024 * 768);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
  MbufPut(screen, pixels.data());

  ScreenDumpCounter = 0;
  Script({{0, 0}, {31, 0}, {0, 0}, {31, 0}, {13, 0}});
  EXPECT_EQ(GetKeyWithDump(screen), KeyEnter);
  for (const char* name : {"screen00.bmp", "screen01.bmp"}) {
    const std::string bytes = ReadFileBytes(dir.File(name));
    ASSERT_EQ(bytes.size(), 1078U + 1024U * 768U) << name;
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[28], 8);  // bits per pixel
    for (std::size_t y = 0; y < 768; y += 767) {
      const std::string row = bytes.substr(1078 + (767 - y) * 1024, 1024);
      EXPECT_EQ(row, std::string(pixels.begin() + static_cast<long>(y * 1024),
                                 pixels.begin() + static_cast<long>(y * 1024 + 1024)))
          << name << " row " << y;
    }
  }
  EXPECT_TRUE(ReadFileBytes(dir.File("screen02.bmp")).empty());
  MbufFree(screen);
  MsysFree(sys);
  MappFree(app);
  std::filesystem::current_path(before);
}

}  // namespace
