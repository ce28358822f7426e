#include "tool/dialog.h"

#include <gtest/gtest.h>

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

}  // namespace
