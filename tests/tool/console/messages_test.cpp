#include "tool/console/messages.h"

#include <gtest/gtest.h>
#include <stdio_ext.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/globals.h"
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
