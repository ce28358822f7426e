// The kestrix executable with piped keys: usage, the operator dialog and the
// end of the input at every prompt.  The expected texts are the tool's own
// usage and dialog texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"

namespace {

const std::string kUsage =
    "usage: Kestrix reffile [refimage] [txtfile]\n"
    "with : reffile  ... reference star file\n"
    "       refimage ... reference image [optional]\n"
    "       txtfile  ... output file name other than Kestrix.txt [optional]\n"
    "Press any key ... ";

const std::string kBlankLine = "\r" + std::string(51, ' ');
const std::string kColorPrompt = kBlankLine + "\rColor (Cursor up / down / Enter): ";
const std::string kEndOfInput = "\nERROR: The input ended while a key was awaited!\n";

// DOS console bytes of the extended keys.
const std::string kUp("\0\x48", 2);
const std::string kDown("\0\x50", 2);

class CommandLine : public testing::Test {
 protected:
  TempDir dir;
};

TEST_F(CommandLine, WrongArgumentCountsShowTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"a", "b", "c", "d"}}) {
    const ToolResult keyed = RunKestrix(args, "x", dir.path());
    EXPECT_EQ(keyed.status, 255);
    EXPECT_EQ(keyed.out, kUsage);
    // Without any key the wait ends at once with the input.
    const ToolResult unkeyed = RunKestrix(args, "", dir.path());
    EXPECT_EQ(unkeyed.status, 255);
    EXPECT_EQ(unkeyed.out, kUsage);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(CommandLine, LowerCaseAnswersAndIgnoredKeys) {
  // Enter, digits, an extended key and other letters are ignored without echo.
  const std::string keys = "CAM1\n" "\r9x" + kUp + "n" "\r1" + kDown + "q" "t" "\r";
  const ToolResult r = RunKestrix({"missing.ref"}, keys, dir.path());
  EXPECT_EQ(r.out.rfind("Camera Name: PAL / NTSC (P/N): NTSC\n"
                        "Temporary / Permanent Station (T/P): Temporary\n" +
                            kColorPrompt + "Red\n\n",
                        0),
            0U)
      << r.out;
  const ToolResult upper = RunKestrix({"missing.ref"}, "CAM1\nPP\r", dir.path());
  EXPECT_EQ(upper.out.rfind("Camera Name: PAL / NTSC (P/N): PAL\n"
                            "Temporary / Permanent Station (T/P): Permanent\n",
                            0),
            0U)
      << upper.out;
}

TEST_F(CommandLine, ColorsWrapAroundTheList) {
  // Up at the first colour gives the last, Down at the last the first; other
  // keys only redraw the line.
  const std::string keys = "CAM1\npp" + kUp + kDown + kDown + "x" + kUp + kUp + "\r";
  const ToolResult r = RunKestrix({"missing.ref"}, keys, dir.path());
  const std::string expected = kColorPrompt + "Red" + kColorPrompt + "Grass Green" +
                               kColorPrompt + "Red" + kColorPrompt + "Turquoise" + kColorPrompt +
                               "Turquoise" + kColorPrompt + "Red" + kColorPrompt + "Grass Green" +
                               "\n\n";
  const std::size_t start = r.out.find(kBlankLine);
  ASSERT_NE(start, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(start, expected.size()), expected);
}

struct EndCase {
  const char* name;
  std::string keys;
  std::string lastPrompt;
};

class EndOfInput : public CommandLine, public testing::WithParamInterface<EndCase> {};

TEST_P(EndOfInput, EndsTheToolWithAnError) {
  const EndCase& c = GetParam();
  WriteFileBytes(dir.File("out.txt"), "earlier line\n");
  const ToolResult r = RunKestrix({"ref.dat", "out.txt"}, c.keys, dir.path());
  EXPECT_EQ(r.status, 255);
  const std::string tail = c.lastPrompt + kEndOfInput;
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "earlier line\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Kestrix.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, EndOfInput,
    testing::Values(
        // No camera name at all: the name is empty and the next prompt ends.
        EndCase{"AtCameraName", "", "Camera Name: PAL / NTSC (P/N): "},
        EndCase{"AtVideoNorm", "CAM1\n", "PAL / NTSC (P/N): "},
        EndCase{"AtVideoNormAfterIgnoredKeys", "CAM1\n\r7", "PAL / NTSC (P/N): "},
        EndCase{"AtStationType", "CAM1\np", "Temporary / Permanent Station (T/P): "},
        EndCase{"AtColor", "CAM1\npt", kColorPrompt + "Red"},
        EndCase{"AtColorAfterAMove", "CAM1\npt" + std::string("\0\x50", 2), kColorPrompt + "Turquoise"},
        EndCase{"InsideAnExtendedKey", "CAM1\npt" + std::string(1, '\0'), kColorPrompt + "Red"}),
    CaseName());

}  // namespace
