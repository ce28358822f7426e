#include "tool/console/messages.h"

#include <gtest/gtest.h>
#include <stdio_ext.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "support/case_name.h"
#include "tool/console/build_date.h"
#include "tool/console/cp437.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(PrintMessage, WritesTheBufferUnchangedAndKeepsIt) {
  CaptureStdout();
  FormatMessage("Computing plate constants ... ");
  PrintMessage();
  FormatMessage("ok!\n");
  PrintMessage();
  EXPECT_EQ(GetCapturedStdout(), "Computing plate constants ... ok!\n");
  EXPECT_STREQ(MessageBuffer, "ok!\n");
}

TEST(PrintMessage, DegreeSignBecomesUtf8) {
  CaptureStdout();
  ReportMessage("Longitude               : %f \xF8\n", 13.25);
  EXPECT_EQ(GetCapturedStdout(), "Longitude               : 13.250000 \xC2\xB0\n");
  // The buffer itself keeps the code page 437 byte.
  EXPECT_NE(std::strchr(MessageBuffer, '\xF8'), nullptr);
}

TEST(Cp437ToUtf8, ConvertsTheUpperHalf) {
  EXPECT_EQ(Cp437ToUtf8("\x80\xE1\xF8\xFF plain"), "\xC3\x87\xC3\x9F\xC2\xB0\xC2\xA0 plain");
  EXPECT_EQ(Cp437ToUtf8("\xB0\xDB"), "\xE2\x96\x91\xE2\x96\x88");  // light shade, full block
}

// Messages with names typed in UTF-8 among the system's code page 437.
// The expected UTF-8 comes from the compiler's encoding of the \u escapes
// and from the code page's published table (0x81 u umlaut U+00FC, 0xC3 box
// U+251C, 0xBC box U+255D, 0xF8 degree U+00B0).
struct MessageCase {
  const char* name;
  const char* text;
  const char* utf8;
};

class MessageTextToUtf8Case : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTextToUtf8Case, KeepsTypedNamesAndConvertsTheCodePage) {
  EXPECT_EQ(MessageTextToUtf8(GetParam().text), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageTextToUtf8Case,
    testing::Values(
        MessageCase{"TwoByteName", "file 'miss\u00fc.ref' at 5.0\xF8", "file 'miss\u00fc.ref' at 5.0\u00b0"},
        MessageCase{"ThreeAndFourByteNames", "'\u20ac\u6771\U0001F30C'\xF8", "'\u20ac\u6771\U0001F30C'\u00b0"},
        // The degree sign right after a name's last character.
        MessageCase{"DegreeAfterAName", "\u00fc\xF8", "\u00fc\u00b0"},
        MessageCase{"LoneCodePageLetter", "M\x81nchen", "M\u00fcnchen"},
        // A name's UTF-8 bytes cut off, or not UTF-8 at all: code page 437.
        MessageCase{"CutSequence", "'\xC3'", "'\u251c'"},
        MessageCase{"CutBeforeTheDegreeSign", "\xC3\xF8", "\u251c\u00b0"},
        MessageCase{"OverlongSlash", "\xC0\xAF", "\u2514\u00bb"},
        MessageCase{"Surrogate", "\xED\xA0\x80", "\u03c6\u00e1\u00c7"},
        MessageCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\u2320\u00c9\u00c7\u00c7"},
        // The price of keeping names apart by their form: a code page text
        // of two box characters that form UTF-8 reads as that character.
        MessageCase{"CodePageBoxPairStaysUtf8", "\xC3\xBC", "\u00fc"}),
    CaseName());

// The system's own texts hold no byte above 127 but the degree sign, which
// no UTF-8 sequence holds: beside any byte at all it is the degree sign.
TEST(MessageTextToUtf8, TheDegreeSignBesideAnyByteIsTheDegreeSign) {
  for (int byte = 1; byte < 256; ++byte) {
    const char alone[] = {static_cast<char>(byte), '\0'};
    const char before[] = {'\xF8', static_cast<char>(byte), '\0'};
    const char after[] = {static_cast<char>(byte), '\xF8', '\0'};
    EXPECT_EQ(MessageTextToUtf8(before), "\u00b0" + MessageTextToUtf8(alone)) << byte;
    EXPECT_EQ(MessageTextToUtf8(after), MessageTextToUtf8(alone) + "\u00b0") << byte;
  }
}

TEST(PrintMessage, ShowsATypedNameAsTyped) {
  CaptureStdout();
  ReportMessage("\nERROR: Could not open reference star file '%s' for read!\n", "miss\u00fc.ref");
  EXPECT_EQ(GetCapturedStdout(), "\nERROR: Could not open reference star file 'miss\xC3\xBC.ref' for read!\n");
}

TEST(FormatMessage, LongTextIsCutToTheBuffer) {
  const std::string longText(600, 'x');
  FormatMessage("%s", longText.c_str());
  EXPECT_EQ(std::strlen(MessageBuffer), TextBufferSize - 1);
}

TEST(EndProgram, FlushesAndExitsWith255) {
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        std::freopen("/dev/stderr", "w", stdout);
        std::printf("unflushed text");
        EndProgram(-1);
      },
      testing::ExitedWithCode(255), "unflushed text");
}

// What a hook saw when EndProgram called it.
struct EndSeen {
  int status;
  std::size_t pendingOutput;  // bytes still in standard output's buffer
};

[[noreturn]] void ThrowEndSeen(int status) { throw EndSeen{status, __fpending(stdout)}; }

TEST(EndProgram, FlushesThenHandsTheStatusToItsHook) {
  EndProgramExit = ThrowEndSeen;
  CaptureStdout();
  std::printf("unflushed text");
  try {
    EndProgram(-1);
    ADD_FAILURE() << "EndProgram returned";
  } catch (const EndSeen& seen) {
    EXPECT_EQ(seen.status, -1);
    EXPECT_EQ(seen.pendingOutput, 0U);
  }
  EXPECT_EQ(GetCapturedStdout(), "unflushed text");
}

TEST(EndProgram, EndsTheProgramWhenItsHookReturns) {
  EXPECT_EXIT(
      {
        EndProgramExit = [](int) {};
        EndProgram(3);
      },
      testing::ExitedWithCode(3), "");
}

TEST(GetBuildDate, GivesTheFixedDateInTheSameBuffer) {
  const char* first = GetBuildDate();
  EXPECT_STREQ(first, "2021/02/09 DOS");
  EXPECT_EQ(GetBuildDate(), first);
}
