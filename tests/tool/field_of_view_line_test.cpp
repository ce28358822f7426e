// The kestrix executable from the reference star file to the output line,
// with the example camera of examples/ and piped keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"
#include "support/case_name.h"
#include "support/plate_support.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/textbook_astronomy.h"
#include "tool/run_kestrix.h"

namespace {

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
const std::string kPermanentRed = "CAM1\npp\r";
const std::string kHeader = "CAM1,ffff0000,51.5000,13.2500,120";

constexpr double kDeg = std::numbers::pi / 180.0;

// The example camera as scripts/make-example-camera.py defines it: pixel to
// standard coordinates (east, north) of a gnomonic projection about
// RA 2h, Dec +55 deg, focal length 500 px, turned by 10 deg, barrel 0.08 r^2.
textbook::SkyPosition ExampleCameraSky(double x, double y) {
  const double u = (x - 192.0) / 500.0;
  const double v = (144.0 - y) / 500.0;
  const double t = 10.0 * kDeg;
  const double grow = 1.0 + 0.08 * (u * u + v * v);
  const double east = -(u * std::cos(t) - v * std::sin(t)) * grow;
  const double north = (u * std::sin(t) + v * std::cos(t)) * grow;
  return textbook::GnomonicToSky(east, north, 2.0 * 15.0 * kDeg, 55.0 * kDeg);
}

// Azimuth and altitude of a pixel of the example camera at its reference
// instant, 2021-08-12 22:00:00 UT, at latitude 51.5 N, longitude 13.25 E,
// by the textbook sidereal time and horizontal coordinates.
textbook::Horizontal ExampleCameraHorizontal(double x, double y) {
  const textbook::SkyPosition sky = ExampleCameraSky(x, y);
  const double lst = textbook::GreenwichSiderealDeg(textbook::JulianDay(2021, 8, 12.0 + 22.0 / 24.0)) + 13.25;
  return textbook::ToHorizontal(lst, sky.ra / kDeg / 15.0, sky.de / kDeg, 51.5);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  return fields;
}

std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const std::size_t start = text.rfind('\n', end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

class FieldOfViewLine : public testing::Test {
 protected:
  TempDir dir;
};

TEST_F(FieldOfViewLine, BorderPointsMatchTheCameraProjection) {
  const ToolResult r = RunKestrix({kExample, "out.txt"}, kPermanentRed, dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string file = ReadFileBytes(dir.File("out.txt"));
  ASSERT_TRUE(file.ends_with('\n'));
  // The same line on the screen after "Result: ", and as the last output.
  EXPECT_TRUE(r.out.ends_with("\nResult: " + file)) << r.out;

  const std::vector<std::string> fields = SplitFields(file.substr(0, file.size() - 1));
  ASSERT_EQ(fields.size(), 5U + 2U * 40U);
  EXPECT_EQ(file.rfind(kHeader + ",", 0), 0U);

  // Pairs 1, 11, 21, 31 and 40 belong to these pixels.
  struct Pixel {
    int pair, x, y;
  };
  for (const Pixel p : {Pixel{1, 0, 0}, Pixel{11, 0, 287}, Pixel{21, 383, 287},
                        Pixel{31, 383, 0}, Pixel{40, 38, 0}}) {
    const textbook::Horizontal expected = ExampleCameraHorizontal(p.x, p.y);
    const double azimuth = std::stod(fields[static_cast<std::size_t>(5 + 2 * (p.pair - 1))]);
    const double altitude = std::stod(fields[static_cast<std::size_t>(6 + 2 * (p.pair - 1))]);
    // One printed decimal: half a unit of it, and a little for the fit.
    const double azimuthError = std::remainder(azimuth - expected.azimuth, 360.0);
    EXPECT_LE(std::fabs(azimuthError), 0.055) << "pair " << p.pair << ": " << azimuth;
    EXPECT_LE(std::fabs(altitude - expected.altitude), 0.055) << "pair " << p.pair;
  }
  // Every pair is an azimuth in [0, 360) and an altitude with one decimal.
  for (std::size_t i = 5; i < fields.size(); i += 2) {
    EXPECT_TRUE(fields[i].find('.') == fields[i].size() - 2) << fields[i];
    const double azimuth = std::stod(fields[i]);
    EXPECT_GE(azimuth, 0.0);
    EXPECT_LT(azimuth, 360.0);
  }
}

TEST_F(FieldOfViewLine, TheScreenShowsDialogReportAndResultInOrder) {
  const ToolResult r = RunKestrix({kExample, "out.txt"}, kPermanentRed, dir.path());
  ASSERT_EQ(r.status, 0);
  const std::size_t dialog = r.out.find("Color (Cursor up / down / Enter): Red\n\n");
  const std::size_t reading = r.out.find("Reading reference star positions ... ok!\n");
  const std::size_t report = r.out.find("Nominal lim. magnitude  : ");
  const std::size_t result = r.out.find("Result: " + kHeader + ",");
  EXPECT_LT(dialog, reading);
  EXPECT_LT(reading, report);
  EXPECT_LT(report, result);
  EXPECT_NE(result, std::string::npos) << r.out;
}

TEST_F(FieldOfViewLine, HeaderOfEachStationTypeAndColour) {
  // Temporary station, colour Grass Green (Up from Red).
  const ToolResult r = RunKestrix({kExample, "out.txt"}, "CAM2\npt" + std::string("\0\x48", 2) + "\r",
                                  dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")).rfind("CAM2,7f408080,51.5000,13.2500,120,", 0), 0U);
}

TEST_F(FieldOfViewLine, TwoRunsAppendTwoLines) {
  ASSERT_EQ(RunKestrix({kExample, "out.txt"}, kPermanentRed, dir.path()).status, 0);
  ASSERT_EQ(RunKestrix({kExample, "out.txt"}, "CAM9\nPT\r", dir.path()).status, 0);
  const std::string file = ReadFileBytes(dir.File("out.txt"));
  const std::size_t firstEnd = file.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_EQ(file.rfind(kHeader + ",", 0), 0U);
  EXPECT_EQ(file.substr(firstEnd + 1).rfind("CAM9,7fff0000,", 0), 0U);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
}

TEST_F(FieldOfViewLine, ACameraNameIsWrittenAsTyped) {
  ASSERT_EQ(RunKestrix({kExample}, "\npp\r", dir.path()).status, 0);
  ASSERT_EQ(RunKestrix({kExample}, "Roof, east\npp\r", dir.path()).status, 0);
  const std::string file = ReadFileBytes(dir.File("Kestrix.txt"));
  EXPECT_EQ(file.rfind(",ffff0000,", 0), 0U) << file;
  EXPECT_NE(file.find("\nRoof, east,ffff0000,"), std::string::npos) << file;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;  // after the reference star file
  const char* lineFile;           // where the line goes; nullptr: the image road
};

class Arguments : public FieldOfViewLine, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, ChooseTheOutputAndTheImage) {
  const ArgumentCase& c = GetParam();
  std::vector<std::string> args{kExample};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ToolResult r = RunKestrix(args, kPermanentRed, dir.path());
  if (c.lineFile != nullptr) {
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(dir.File(c.lineFile)).rfind(kHeader + ",", 0), 0U);
  } else {
    // The image road: the named images do not exist, so the run fails with
    // nothing written; its message stands in the .out log.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out.find("Result: "), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")).rfind("ERROR: The specified input file name '", 0), 0U);
  }
  // No other file receives a line.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "Kestrix.out") continue;
    if (c.lineFile == nullptr || name != c.lineFile) {
      EXPECT_EQ(ReadFileBytes(entry.path().string()), "") << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Arguments,
    testing::Values(ArgumentCase{"Default", {}, "Kestrix.txt"},
                    ArgumentCase{"Image", {"image.bmp"}, nullptr},
                    ArgumentCase{"ImageMixedCase", {"IMAGE.Bmp"}, nullptr},
                    ArgumentCase{"Output", {"out.txt"}, "out.txt"},
                    ArgumentCase{"TwoCharacterOutput", {"ab"}, "ab"},
                    ArgumentCase{"FixedOrder", {"out.txt", "image.bmp"}, nullptr}),
    CaseName());

// The example camera with every star but the first on pixel row 144: the
// rows give the fit two values of dy only, so the normal matrix of the plate
// constants is singular, and the fit's contract is to end the program.
TEST_F(FieldOfViewLine, StarsOnOneRowEndTheProgramInThePlateFit) {
  const ToolResult r = RunKestrix({TestDataPath("degenerate-row.ref"), "out.txt"}, kPermanentRed, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(
      r.out.ends_with("Reading reference star positions ... ok!\n"
                      "Computing plate constants ... ok!\n\n"
                      "GAUSSJ: Singular Matrix-2\n"))
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

TEST_F(FieldOfViewLine, AnOutputFileInAMissingDirectoryFailsAfterTheReport) {
  const ToolResult r = RunKestrix({kExample, "missing/out.txt"}, kPermanentRed, dir.path());
  EXPECT_EQ(r.status, 255);
  const std::string tail =
      "Nominal lim. magnitude  : ";
  const std::size_t report = r.out.find(tail);
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\nERROR: The output file name 'missing/out.txt' is invalid!\n"
                              "Press any key ... "))
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// How the output file names one of the input files.
enum class OutputLink { SameName, OtherSpelling, HardLink, SymbolicLink, Copy };

struct InputAsOutputCase {
  const char* name;
  bool image;       // the image is the input named; else the reference star file
  OutputLink link;  // how the output file names it
};

class InputAsOutput : public FieldOfViewLine, public testing::WithParamInterface<InputAsOutputCase> {};

// The line would land in an input file: refused before anything is written,
// as an invalid output file name, whatever names the same file; a copy is
// another file and takes the line.
TEST_P(InputAsOutput, IsRefusedAsAnInvalidOutputFileName) {
  const InputAsOutputCase& c = GetParam();
  const std::string reference = ReadFileBytes(kExample);
  const std::string image = BuildBmp({384, 288, 8}, std::vector<std::uint8_t>(384 * 288, 100));
  WriteFileBytes(dir.File("cam.ref"), reference);
  WriteFileBytes(dir.File("image.bmp"), image);
  const std::string input = c.image ? "image.bmp" : "cam.ref";
  std::string output = input;
  switch (c.link) {
    case OutputLink::SameName: break;
    case OutputLink::OtherSpelling: output = "./" + input; break;
    case OutputLink::HardLink:
      output = "hard.txt";
      std::filesystem::create_hard_link(dir.File(input), dir.File(output));
      break;
    case OutputLink::SymbolicLink:
      output = "symbolic.txt";
      std::filesystem::create_symlink(input, dir.File(output));
      break;
    case OutputLink::Copy:
      output = "copy.txt";
      std::filesystem::copy_file(dir.File(input), dir.File(output));
      break;
  }
  std::vector<std::string> args{"cam.ref"};
  if (c.image) args.push_back("image.bmp");
  args.push_back(output);
  const ToolResult r = RunKestrix(args, kPermanentRed + "\r", dir.path());

  if (c.link == OutputLink::Copy) {
    // The reference star file's copy: the border road appends its line.
    ASSERT_FALSE(c.image);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string file = ReadFileBytes(dir.File(output));
    EXPECT_EQ(file.rfind(reference + kHeader + ",", 0), 0U);
  } else {
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Nominal lim. magnitude  : "), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nERROR: The output file name '" + output + "' is invalid!\nPress any key ... "))
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("Kestrix.out")));
  }
  EXPECT_EQ(ReadFileBytes(dir.File("cam.ref")), reference);
  EXPECT_EQ(ReadFileBytes(dir.File("image.bmp")), image);
}

INSTANTIATE_TEST_SUITE_P(
    Names, InputAsOutput,
    testing::Values(InputAsOutputCase{"ReferenceFile", false, OutputLink::SameName},
                    InputAsOutputCase{"ReferenceFileOtherSpelling", false, OutputLink::OtherSpelling},
                    InputAsOutputCase{"HardLinkToTheReferenceFile", false, OutputLink::HardLink},
                    InputAsOutputCase{"SymbolicLinkToTheReferenceFile", false, OutputLink::SymbolicLink},
                    InputAsOutputCase{"Image", true, OutputLink::SameName},
                    InputAsOutputCase{"HardLinkToTheImage", true, OutputLink::HardLink},
                    InputAsOutputCase{"SymbolicLinkToTheImage", true, OutputLink::SymbolicLink},
                    InputAsOutputCase{"CopyOfTheReferenceFile", false, OutputLink::Copy}),
    CaseName());

TEST_F(FieldOfViewLine, AFullDiskIsAnErrorNotASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ToolResult r = RunKestrix({kExample, "/dev/full"}, kPermanentRed, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(r.out.ends_with("ERROR: Could not write to the output file '/dev/full'!\n"
                              "Press any key ... "))
      << r.out;
}

TEST_F(FieldOfViewLine, ACorruptReferenceFileIsReportedTwice) {
  WriteFileBytes(dir.File("bad.ref"), "SiteCode 12\nLongitude 13.25\nLatitude 95.0\nAltitude 120\n");
  WriteFileBytes(dir.File("out.txt"), "earlier line\n");
  const ToolResult r = RunKestrix({"bad.ref", "out.txt"}, kPermanentRed + "k", dir.path());
  EXPECT_EQ(r.status, 255);
  const std::string message =
      "ERROR: The reference star file 'bad.ref' is corrupt.\n"
      "       Invalid geographic coordinates!\n";
  EXPECT_TRUE(r.out.ends_with("Reading reference star positions ... \n" + message + message +
                              "Press any key ... "))
      << r.out;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "earlier line\n");
}

TEST_F(FieldOfViewLine, AMissingReferenceFileIsReportedTwice) {
  const ToolResult r = RunKestrix({"nothing.ref"}, kPermanentRed, dir.path());
  EXPECT_EQ(r.status, 255);
  const std::string message = "ERROR: Could not open reference star file 'nothing.ref' for read!\n";
  EXPECT_TRUE(r.out.ends_with("\n" + message + message + "Press any key ... ")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("Kestrix.txt")));
}

TEST_F(FieldOfViewLine, AGuidedCameraGetsItsLineWithoutAReferenceDate) {
  // The example camera's file without date and time, as a guided camera.
  std::string guided = ReadFileBytes(kExample);
  for (const char* item : {"ReferenceDate 2021 8 12\n", "ReferenceTime 22 0 0\n"}) {
    const std::size_t at = guided.find(item);
    ASSERT_NE(at, std::string::npos);
    guided.erase(at, std::string(item).size());
  }
  guided.replace(guided.find("unguided"), 8, "guided");
  WriteFileBytes(dir.File("guided.ref"), guided);
  const ToolResult r = RunKestrix({"guided.ref"}, kPermanentRed, dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string line = LastLine(ReadFileBytes(dir.File("Kestrix.txt")));
  EXPECT_EQ(SplitFields(line).size(), 5U + 2U * 40U) << line;
}

}  // namespace
