#include "tool/dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace {

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;  // after the program name
  const char* image;              // nullptr: no image
  const char* output;
};

class FileNames : public testing::TestWithParam<ArgumentCase> {};

TEST_P(FileNames, FollowTheArgumentRules) {
  const ArgumentCase& c = GetParam();
  std::vector<char*> argv{const_cast<char*>("kestrix")};
  for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
  ToolRun run{};
  ASSERT_EQ(ChooseFileNames(static_cast<int>(argv.size()), argv.data(), &run), 1);
  EXPECT_STREQ(run.RefFileName, "ref.dat");
  if (c.image == nullptr) {
    EXPECT_EQ(run.ImageFileName, nullptr);
  } else {
    EXPECT_STREQ(run.ImageFileName, c.image);
  }
  EXPECT_STREQ(run.OutputFileName, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FileNames,
    testing::Values(
        ArgumentCase{"RefOnly", {"ref.dat"}, nullptr, "Kestrix.txt"},
        ArgumentCase{"Image", {"ref.dat", "image.bmp"}, "image.bmp", "Kestrix.txt"},
        ArgumentCase{"ImageMixedCase", {"ref.dat", "IMAGE.Bmp"}, "IMAGE.Bmp", "Kestrix.txt"},
        ArgumentCase{"ImageWithoutDot", {"ref.dat", "imagebmp"}, "imagebmp", "Kestrix.txt"},
        ArgumentCase{"JustBmp", {"ref.dat", "bmp"}, "bmp", "Kestrix.txt"},
        ArgumentCase{"Output", {"ref.dat", "out.txt"}, nullptr, "out.txt"},
        ArgumentCase{"TwoCharacters", {"ref.dat", "ab"}, nullptr, "ab"},
        ArgumentCase{"BmpInside", {"ref.dat", "bmp.txt"}, nullptr, "bmp.txt"},
        // With four arguments the order is fixed, whatever the names say.
        ArgumentCase{"FixedOrder", {"ref.dat", "out.txt", "image.bmp"}, "out.txt", "image.bmp"}),
    CaseName());

TEST(FileNamesTest, ANameLongerThanTheBuffersIsRefused) {
  std::string longName(256, 'n');
  std::string fits(255, 'n');
  char program[] = "kestrix";
  char ref[] = "ref.dat";
  ToolRun run{};
  testing::internal::CaptureStdout();
  char* tooLong[] = {program, ref, longName.data()};
  EXPECT_EQ(ChooseFileNames(3, tooLong, &run), 0);
  char* tooLongRef[] = {program, longName.data()};
  EXPECT_EQ(ChooseFileNames(2, tooLongRef, &run), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("ERROR: ", 0), 0U) << out;
  char* fitting[] = {program, ref, fits.data()};
  EXPECT_EQ(ChooseFileNames(3, fitting, &run), 1);
}

// The beginning of a long name in the message ends at a whole character:
// of "a" and 200 u umlauts (two bytes each), the first 40 bytes would end
// inside the 20th umlaut, so 39 are shown.
TEST(FileNamesTest, TheShownBeginningOfALongNameEndsAtAWholeCharacter) {
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "\u00fc";
  std::string longName = "a" + umlauts;
  char program[] = "kestrix";
  char* tooLong[] = {program, longName.data()};
  ToolRun run{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ChooseFileNames(2, tooLong, &run), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: The file name 'a" + umlauts.substr(0, 38) + "...' is longer than 255 characters!\n");
}

// Names of 300 bytes and the beginning that the message shows of each: the
// whole characters of the name, as the message reads it, within its first 40
// bytes.  A character is a well-formed UTF-8 sequence, or else one byte read
// as code page 437 (0x82 e acute, 0x8E A umlaut, 0xA0 a acute, 0xA9 reversed
// not sign, 0xC0 box corner, 0xED phi).
struct CutNameCase {
  const char* name;
  std::string fileName;
  std::string shown;  // UTF-8
};

void PrintTo(const CutNameCase& c, std::ostream* os) { *os << c.name; }

std::string Times(int count, const std::string& text) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Fills `start` up to 300 bytes with `filler`.
std::string OfLength300(const std::string& start, char filler) {
  return start + std::string(300 - start.size(), filler);
}

class CutName : public testing::TestWithParam<CutNameCase> {};

TEST_P(CutName, ShowsTheWholeCharactersOfTheFirst40Bytes) {
  const CutNameCase& c = GetParam();
  ASSERT_EQ(c.fileName.size(), 300U);
  std::string fileName = c.fileName;
  char program[] = "kestrix";
  char* tooLong[] = {program, fileName.data()};
  ToolRun run{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ChooseFileNames(2, tooLong, &run), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: The file name '" + c.shown + "...' is longer than 255 characters!\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, CutName,
    testing::Values(
        // Code page bytes only: 40 characters of one byte each.
        CutNameCase{"CodePageBytes", std::string(300, '\x8E'), Times(40, "\u00C4")},
        CutNameCase{"LettersThenCodePageBytes", OfLength300(std::string(39, 'a'), '\x82'),
                    std::string(39, 'a') + "\u00E9"},
        // A valid sequence that reaches past the 40th byte is left out.
        CutNameCase{"TwoBytesEndingAtTheLimit", OfLength300(std::string(38, 'a') + "\u00FC", 'b'),
                    std::string(38, 'a') + "\u00FC"},
        CutNameCase{"ThreeBytesAcrossTheLimit", OfLength300(std::string(38, 'a') + "\u20AC", 'b'),
                    std::string(38, 'a')},
        CutNameCase{"FourBytesAcrossTheLimit", OfLength300(std::string(37, 'a') + "\U0001F30C", 'b'),
                    std::string(37, 'a')},
        // Bytes that only look like the start of a sequence are characters
        // of their own: an overlong lead, a surrogate's lead.
        CutNameCase{"OverlongLeadAtTheLimit", OfLength300(std::string(39, 'a') + "\xC0\x80", 'b'),
                    std::string(39, 'a') + "\u2514"},
        CutNameCase{"SurrogateAcrossTheLimit", OfLength300(std::string(38, 'a') + "\xED\xA0\x80", 'b'),
                    std::string(38, 'a') + "\u03C6\u00E1"},
        // Valid sequences, then code page bytes.
        CutNameCase{"UmlautsThenCodePageBytes", OfLength300(Times(19, "\u00FC"), '\xA9'),
                    Times(19, "\u00FC") + Times(2, "\u2310")}),
    CaseName());

}  // namespace
