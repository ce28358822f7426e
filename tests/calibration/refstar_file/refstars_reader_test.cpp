// Reading and validating reference star files through InitRefStars.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/refstar_camera.h"
#include "support/refstar_file.h"
#include "support/refstar_read.h"
#include "support/temp_dir.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// 41 stars of the synthetic camera: 31 measured, 10 not.
RefStarFileContent BaseContent(const std::string& mode = "unguided") {
  // Every field except the mode and the stars keeps RefStarFileContent's defaults, and many tests
  // below search the rendered text for them, such as "SiteCode 42" or "NoiseLevel 12", so changing
  // a default breaks those searches.
  RefStarFileContent content;
  content.mode = mode;
  content.stars = CameraStars(NarrowFieldCamera(), 41, PhotometricLadder{});
  return content;
}

// The file text with field `field` (0 name, 1 magnitude, 2 B-V, 3 pixel sum,
// 4 RA, 5 Dec, 6 x, 7 y) of entry `entry` (from 0) replaced.
std::string WithEntryField(const RefStarFileContent& content, std::size_t entry, int field, const std::string& value) {
  // Renders the whole file, then rebuilds it line by line, rewriting only the one line that starts
  // with the entry's name.
  std::istringstream lines(RefStarFileText(content));
  // The trailing space keeps entry 0's prefix "RefStar1 " from also matching "RefStar10" to
  // "RefStar19"; entry 1 gives "RefStar2 ".
  const std::string prefix = "RefStar" + std::to_string(entry + 1) + " ";
  std::string text, line;
  while (std::getline(lines, line)) {
    // rfind with position 0 is a starts-with test: it can only match at the start of the line.
    if (line.rfind(prefix, 0) == 0) {
      std::istringstream fields(line);
      std::vector<std::string> parts;
      // Splits the entry on whitespace into its eight fields, so a value containing spaces would
      // shift the later fields.
      for (std::string part; fields >> part;) parts.push_back(part);
      parts[static_cast<std::size_t>(field)] = value;
      line.clear();
      // Rejoins the fields with single spaces, so the line's original spacing is not kept.
      for (const std::string& part : parts) line += (line.empty() ? "" : " ") + part;
    }
    // Every line gets a newline, including the last, whether or not the rendered text ended with
    // one.
    text += line + "\n";
  }
  return text;
}

// Each test gets its own temporary directory, and the file path inside it stays fixed for the
// whole test.
class RefStarReader : public PalReadingTest {
 protected:
  // Writes `text` as the reference star file and reads it with InitRefStars
  // in mode -2 into a cleared record; keeps what it printed.
  int Read(const std::string& text) {
    // The record is moved out so tests can inspect it after the call, and the captured stdout is
    // kept for exact comparison.
    RefStarRead read = ReadRefStarText(path_, text);
    record_ = std::move(read.record);
    output_ = read.output;
    return read.result;
  }

  // Expected output for a rejected header item: the progress line without "ok!", then the error
  // naming the path, then the short text indented seven spaces.
  std::string Corrupt(const std::string& shortText) const {
    return "Reading reference star positions ... \nERROR: The reference star file '" + path_ +
           "' is corrupt.\n       " + shortText + "\n";
  }
  std::string InvalidEntries() const {
    return "Reading reference star positions ... \nERROR: The reference star file '" + path_ +
           "' contains invalid entries!\n";
  }
  // Unlike the other two messages, this one reads "Reference star file" without "The".
  std::string TooFewMeasurements() const {
    return "Reading reference star positions ... \nERROR: Reference star file '" + path_ +
           "' contains too few brightness measurements!\n";
  }

  // Members initialise in declaration order, so dir_ must come before path_, whose initialiser
  // calls dir_.File.
  TempDir dir_;
  std::string path_ = dir_.File("camera.ref");
  // Null until the first Read.
  PlatePtr record_;
  std::string output_;
};

// One corruption of the base file, together with the short text the reader must print for it.
struct HeaderCase {
  const char* name;
  const char* mode;  // of the base file
  const char* from;  // replaced in the base file ("" for the whole file)
  const char* to;
  const char* shortText;
  // When set, the text is cut just after the first `from`, and `to` is not used.
  bool cutAfter = false;  // the file ends after `from` instead
};

class CorruptHeader : public RefStarReader, public testing::WithParamInterface<HeaderCase> {};

// The output must match exactly, so the reader has to stop at the first failing item and print
// nothing after it.
TEST_P(CorruptHeader, ReportsTheFirstFailingItem) {
  const HeaderCase& c = GetParam();
  std::string text = RefStarFileText(BaseContent(c.mode));
  // An empty `from` replaces the whole file, so the EmptyFile case reads an empty text.
  if (*c.from == '\0') {
    text = c.to;
  } else {
    // Only the first occurrence is changed.
    const std::size_t at = text.find(c.from);
    // Fails loudly if the base file no longer contains `from`, rather than reading an unchanged
    // file.
    ASSERT_NE(at, std::string::npos) << c.from;
    text = c.cutAfter ? text.substr(0, at + std::strlen(c.from)) : text.replace(at, std::strlen(c.from), c.to);
  }
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(output_, Corrupt(c.shortText));
}

const std::string kLongWord(256, 'L');

// Each case's name becomes its test name through the lambda at the end, so names must be unique
// and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Items, CorruptHeader,
    testing::Values(
        HeaderCase{"EmptyFile", "unguided", "", "", "Invalid site code!"},
        HeaderCase{"SiteCodeNegative", "unguided", "SiteCode 42", "SiteCode -1", "Invalid site code!"},
        HeaderCase{"SiteCodeLowerCase", "unguided", "SiteCode 42", "sitecode 42", "Invalid site code!"},
        HeaderCase{"SiteCodeNotANumber", "unguided", "SiteCode 42", "SiteCode abc", "Invalid site code!"},
        HeaderCase{"SiteCodeOver27Characters", "unguided", "SiteCode 42",
                   "SiteCode 0000000000000000000000000042", "Invalid site code!"},
        // 2^32 + 42 would wrap to 42 in 32 bits.
        HeaderCase{"SiteCodeBeyond32Bits", "unguided", "SiteCode 42", "SiteCode 4294967338", "Invalid site code!"},
        HeaderCase{"LongitudeMinus180", "unguided", "Longitude 13.25", "Longitude -180",
                   "Invalid geographic coordinates!"},
        HeaderCase{"LatitudeAbove90", "unguided", "Latitude 51.5", "Latitude 90.5",
                   "Invalid geographic coordinates!"},
        HeaderCase{"LatitudeNotANumber", "unguided", "Latitude 51.5", "Latitude nan",
                   "Invalid geographic coordinates!"},
        HeaderCase{"AltitudeAbove5000", "unguided", "Altitude 120", "Altitude 5001",
                   "Invalid geographic coordinates!"},
        HeaderCase{"AltitudeHexAbove5000", "unguided", "Altitude 120", "Altitude 0x1389",
                   "Invalid geographic coordinates!"},
        // The mode keyword after it is no number and must not leave the altitude unread.
        HeaderCase{"AltitudeMissing", "unguided", "Altitude 120", "Altitude", "Invalid geographic coordinates!"},
        HeaderCase{"ModeCapitalised", "unguided", "OperationMode unguided", "OperationMode Unguided",
                   "Invalid operation mode!"},
        HeaderCase{"YearBefore1990", "unguided", "ReferenceDate 2020", "ReferenceDate 1989",
                   "Invalid reference date or time!"},
        HeaderCase{"MonthThirteen", "unguided", "ReferenceDate 2020 3", "ReferenceDate 2020 13",
                   "Invalid reference date or time!"},
        HeaderCase{"SecondSixty", "unguided", "ReferenceTime 20 40 0", "ReferenceTime 20 40 60",
                   "Invalid reference date or time!"},
        HeaderCase{"DriftingWithoutDate", "drifting", "ReferenceDate 2020 3 15\nReferenceTime 20 40 0\n", "",
                   "Invalid reference date or time!"},
        HeaderCase{"DriftAngle360", "drifting", "DriftCorrection 10", "DriftCorrection 360",
                   "Invalid drift correction parameters!"},
        HeaderCase{"DriftRateAbove30", "drifting", "20 0.5", "20 30.5", "Invalid drift correction parameters!"},
        HeaderCase{"NoiseLevel60", "unguided", "NoiseLevel 12", "NoiseLevel 60", "Invalid noise level!"},
        HeaderCase{"LaterNoiseLevelInvalid", "unguided", "NoiseLevel 12", "NoiseLevel 12 NoiseLevel 0.5",
                   "Invalid noise level!"},
        HeaderCase{"MaxDiameterBelow2", "unguided", "MaxStarDiameter 6", "MaxStarDiameter 1.5",
                   "Invalid maximum star diameter!"},
        HeaderCase{"MinDiameterAbove5", "unguided", "MinStarDiameter 2", "MinStarDiameter 5.5",
                   "Invalid minimum star diameter!"},
        HeaderCase{"EndInsideDetectionGroup", "unguided", "NoiseLevel 12\n", "", "Invalid video brightness!", true},
        HeaderCase{"UnknownKeywordInGroup", "unguided", "MaxStarDiameter 6", "StarDiameter 6",
                   "Invalid video brightness!"},
        HeaderCase{"GuidedWithDate", "guided", "OperationMode guided\n",
                   "OperationMode guided\nReferenceDate 2020 3 15\n", "Invalid video brightness!"},
        // A reference time with leading zeros reads as octal 0, then 8, then
        // 0, and the leftover 9 and 00 stand where the detection group starts.
        HeaderCase{"OctalReferenceTime", "unguided", "ReferenceTime 20 40 0", "ReferenceTime 08 09 00",
                   "Invalid video brightness!"},
        HeaderCase{"Brightness256", "unguided", "VideoBrightness 100", "VideoBrightness 256",
                   "Invalid video brightness!"},
        HeaderCase{"BrightnessBeyond32Bits", "unguided", "VideoBrightness 100", "VideoBrightness 4294967396",
                   "Invalid video brightness!"},
        HeaderCase{"Contrast256", "unguided", "VideoContrast 140", "VideoContrast 256", "Invalid video contrast!"},
        HeaderCase{"ContrastHex256", "unguided", "VideoContrast 140", "VideoContrast 0x100",
                   "Invalid video contrast!"},
        HeaderCase{"Gamma3", "unguided", "GammaCorrection 1\n", "GammaCorrection 3.0\n",
                   "Invalid gamma correction!"},
        HeaderCase{"CenterXAtWidth", "unguided", "CenterOfPlate 192 144", "CenterOfPlate 384 144",
                   "Invalid center of plate!"},
        HeaderCase{"CenterYNegative", "unguided", "CenterOfPlate 192 144", "CenterOfPlate 192 -1",
                   "Invalid center of plate!"},
        HeaderCase{"CenterYMissing", "unguided", "CenterOfPlate 192 144", "CenterOfPlate 192",
                   "Invalid center of plate!"},
        HeaderCase{"CenterKeywordMisspelt", "unguided", "CenterOfPlate 192 144", "CentreOfPlate 192 144",
                   "Invalid center of plate!"},
        HeaderCase{"CenterWithoutGammaMisspelt", "unguided", "GammaCorrection 1\nCenterOfPlate",
                   "CentreOfPlate", "Invalid center of plate!"},
        HeaderCase{"Order4", "unguided", "OrderOfPlateConstants 3", "OrderOfPlateConstants 4",
                   "Invalid order of plate constants!"},
        // 65537 would wrap to 1 in 16 bits.
        HeaderCase{"Order65537", "unguided", "OrderOfPlateConstants 3", "OrderOfPlateConstants 65537",
                   "Invalid order of plate constants!"},
        HeaderCase{"ThreeStars", "unguided", "NumOfRefStars -1", "NumOfRefStars 3",
                   "Invalid number of reference stars!"},
        HeaderCase{"NoStars", "unguided", "NumOfRefStars -1", "NumOfRefStars 0",
                   "Invalid number of reference stars!"},
        HeaderCase{"HundredThousandStars", "unguided", "NumOfRefStars -1", "NumOfRefStars 100000",
                   "Invalid number of reference stars!"}),
    [](const testing::TestParamInfo<HeaderCase>& item) { return std::string(item.param.name); });

// Swaps the keyword "Latitude" for 256 letters, and the reader rejects it under the coordinates
// item.
TEST_F(RefStarReader, OverLongKeywordIsCorrupt) {
  std::string text = RefStarFileText(BaseContent());
  // 8 is the length of "Latitude".
  text.replace(text.find("Latitude"), 8, kLongWord);
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(output_, Corrupt("Invalid geographic coordinates!"));
}

// Shows that the leading-zero time fails the read but still leaves the fields it parsed in the
// globals.
TEST_F(RefStarReader, OctalReferenceTimeReadsAsZeroEightZero) {
  std::string text = RefStarFileText(BaseContent());
  // 21 is the length of "ReferenceTime 20 40 0".
  text.replace(text.find("ReferenceTime 20 40 0"), 21, "ReferenceTime 08 09 00");
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(ReferenceTime.Hour, 0);
  EXPECT_EQ(ReferenceTime.Minute, 8);
  EXPECT_EQ(ReferenceTime.Second, 0);
  // Without leading zeros the same time reads as 08:09:00.
  text.replace(text.find("ReferenceTime 08 09 00"), 22, "ReferenceTime 8 9 0");
  // The same text is reused, and 22 is the length of the octal form being replaced.
  EXPECT_EQ(Read(text), 1);
  EXPECT_EQ(ReferenceTime.Hour, 8);
  EXPECT_EQ(ReferenceTime.Minute, 9);
  EXPECT_EQ(ReferenceTime.Second, 0);
}

// VideoContrast 300 is out of range, yet it is stored; the values read before it also stay, in the
// record and in the globals.
TEST_F(RefStarReader, FailingItemKeepsWhatWasRead) {
  std::string text = RefStarFileText(BaseContent());
  // 17 is the length of "VideoContrast 140".
  text.replace(text.find("VideoContrast 140"), 17, "VideoContrast 300");
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(record_->SiteCode, 42);
  EXPECT_FLOAT_EQ(record_->Longitude, 13.25F);
  EXPECT_EQ(record_->Altitude, 120);
  EXPECT_EQ(ReferenceDate.Year, 2020);
  EXPECT_EQ(VideoBrightness, 100);
  EXPECT_EQ(VideoContrast, 300);
}

// Calls InitRefStars directly rather than through Read, so no file is written and the name points
// at a path that does not exist.
TEST_F(RefStarReader, MissingFileCannotBeOpened) {
  std::strcpy(RefStarFileName, dir_.File("absent.ref").c_str());
  PlatePtr record = NewClearedPlate();
  CaptureStdout();
  // The mode -2 and null second argument match what Read's helper uses.
  EXPECT_EQ(InitRefStars(record.get(), nullptr, -2), 0);
  EXPECT_EQ(GetCapturedStdout(), "Reading reference star positions ... \nERROR: Could not open reference star file '" +
                                     dir_.File("absent.ref") + "' for read!\n");
}

// Ignores the requested size and reports failure for every allocation made through the hook.
void* FailingAllocate(std::size_t /*bytes*/) { return nullptr; }

// The expected failure output lacks the progress line, so the allocation is tried before the
// reading message is printed.
TEST_F(RefStarReader, AFailedAllocationOfTheWorkArraysIsRetriedByTheNextCall) {
  // The fixture puts the reader back to program start: its first call
  // allocates the work arrays, and that allocation fails.
  const std::string text = RefStarFileText(BaseContent());
  // The hook is a global, so it must be restored before the second read.
  InitRefStarsAllocate = FailingAllocate;
  const RefStarRead failed = ReadRefStarText(dir_.File("camera.ref"), text);
  EXPECT_EQ(failed.result, 0);
  EXPECT_EQ(failed.output, "\nERROR: Could not allocate memory in InitRefStars.\n");
  // A failed allocation leaves the array pointer null, which is what lets the next call try again.
  EXPECT_EQ(OcResiduals, nullptr);
  // With malloc back, the same text reads successfully and the arrays now exist.
  InitRefStarsAllocate = std::malloc;
  const RefStarRead read = ReadRefStarText(dir_.File("camera.ref"), text);
  EXPECT_EQ(read.result, 1);
  EXPECT_NE(OcResiduals, nullptr);
}

// The upper and lower limits themselves pass: 180, -90, altitude 5000 given in hex, and a
// 27-character site code, against the rejected -180, 5001 and 28 characters above.
TEST_F(RefStarReader, EdgeValuesOfTheHeaderAreValid) {
  RefStarFileContent content = BaseContent();
  content.longitude = 180.0;
  content.latitude = -90.0;
  std::string text = RefStarFileText(content);
  // 12 is the length of "Altitude 120"; the value shows integers are read with hex prefixes
  // honoured.
  text.replace(text.find("Altitude 120"), 12, "Altitude 0x1388");  // 5000
  // 11 is the length of "SiteCode 42".
  text.replace(text.find("SiteCode 42"), 11, "SiteCode 000000000000000000000000042");  // 27 characters
  ASSERT_EQ(Read(text), 1) << output_;
  EXPECT_EQ(record_->Altitude, 5000);
  EXPECT_EQ(record_->SiteCode, 42);
  EXPECT_FLOAT_EQ(record_->Longitude, 180.0F);
}

// `field` uses the numbering of WithEntryField, and `value` replaces that field.
struct EntryCase {
  const char* name;
  int field;
  const char* value;
};

class InvalidEntry : public RefStarReader, public testing::WithParamInterface<EntryCase> {};

// The exact match means one bad entry gives one message, with no "ok!" and no repeat for the
// entries after it.
TEST_P(InvalidEntry, MakesTheListInvalidOnce) {
  // The second entry is bad; the 39 after it are still read.
  EXPECT_EQ(Read(WithEntryField(BaseContent(), 1, GetParam().field, GetParam().value)), 0);
  EXPECT_EQ(output_, InvalidEntries());
}

// Limits such as x 384 and y 288 are rejected while 287.99 is accepted, so the upper pixel bounds
// are exclusive.
INSTANTIATE_TEST_SUITE_P(
    Fields, InvalidEntry,
    testing::Values(EntryCase{"NameLowerCase", 0, "refstar2"}, EntryCase{"NameOther", 0, "Star2"},
                    EntryCase{"MagnitudeAbove12", 1, "12.5"}, EntryCase{"MagnitudeBelowMinus5", 1, "-5.5"},
                    EntryCase{"MagnitudeNotANumber", 1, "abc"}, EntryCase{"MagnitudeNaN", 1, "nan"},
                    EntryCase{"MagnitudeOverflows", 1, "1e39"}, EntryCase{"ColorBelowMinus2", 2, "-2.5"},
                    EntryCase{"ColorAbove5", 2, "5.5"}, EntryCase{"PixelSumNegative", 3, "-5"},
                    EntryCase{"PixelSumNotANumber", 3, "abc"}, EntryCase{"PixelSumOver19Characters", 3,
                                                                         "00000000000000000001"},
                    EntryCase{"PixelSumBeyond32Bits", 3, "4294967297"}, EntryCase{"Ra24", 4, "24.0"},
                    EntryCase{"RaInfinite", 4, "inf"}, EntryCase{"DecAbove90", 5, "90.5"},
                    EntryCase{"XAtWidth", 6, "384"}, EntryCase{"YAtHeight", 7, "288"},
                    EntryCase{"YNegative", 7, "-0.5"}),
    [](const testing::TestParamInfo<EntryCase>& item) { return std::string(item.param.name); });

// Edits the last entry, index 40.
class ValidEntry : public RefStarReader, public testing::WithParamInterface<EntryCase> {};

TEST_P(ValidEntry, IsAccepted) {
  // The last entry is an unmeasured star: the calibration does not depend on it.
  EXPECT_EQ(Read(WithEntryField(BaseContent(), 40, GetParam().field, GetParam().value)), 1) << output_;
  // All 41 entries are kept, including the edited one.
  EXPECT_EQ(record_->NumOfRefStars, 41);
}

// Names pass as long as they start with "RefStar", even bare or followed by letters or zeros; the
// lower-case "refstar2" in the invalid cases shows the match is case-sensitive. Magnitudes -5 and
// 12 and colours -2 and 5 are inclusive limits.
INSTANTIATE_TEST_SUITE_P(
    Fields, ValidEntry,
    testing::Values(EntryCase{"NameWithLetter", 0, "RefStarA"}, EntryCase{"NameWithLeadingZeros", 0, "RefStar007"},
                    EntryCase{"NameAlone", 0, "RefStar"}, EntryCase{"Magnitude12", 1, "12"},
                    EntryCase{"MagnitudeMinus5", 1, "-5"}, EntryCase{"ColorMinus2", 2, "-2"},
                    EntryCase{"Color5", 2, "5"}, EntryCase{"PixelSumZero", 3, "0"},
                    EntryCase{"Ra0", 4, "0.0"}, EntryCase{"Dec90", 5, "90.0"}, EntryCase{"DecMinus90", 5, "-90.0"},
                    EntryCase{"X0", 6, "0"}, EntryCase{"YJustInside", 7, "287.99"}),
    [](const testing::TestParamInfo<EntryCase>& item) { return std::string(item.param.name); });

// The read must fail rather than take the y from anywhere else in the text.
TEST_F(RefStarReader, EntryCutShortAtTheEndIsInvalid) {
  // The last entry lacks its y: no earlier content may stand in for it.
  std::string text = RefStarFileText(BaseContent());
  // Erases from the last space to the end, dropping the final token, the last entry's y, and the
  // trailing newline.
  text.erase(text.find_last_of(' '));
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(output_, InvalidEntries());
}

// Nine entries under a stated count of ten: the missing tenth makes the list invalid.
TEST_F(RefStarReader, StatedCountWithAnEntryMissingIsInvalid) {
  RefStarFileContent content = BaseContent();
  content.stars.resize(9);
  content.numOfRefStars = 10;
  EXPECT_EQ(Read(RefStarFileText(content)), 0);
  EXPECT_EQ(output_, InvalidEntries());
}

// With a stated count of 37, the four remaining entries and the trailing words are never read.
TEST_F(RefStarReader, StatedCountIgnoresWhatFollows) {
  RefStarFileContent content = BaseContent();
  content.numOfRefStars = 37;
  ASSERT_EQ(Read(RefStarFileText(content) + "trailing words 1 2 3\n"), 1) << output_;
  EXPECT_EQ(record_->NumOfRefStars, 37);
}

// With the default count, which the header cases show as -1, the reader takes entries until the
// text ends.
TEST_F(RefStarReader, ListToTheEndTakesEveryEntry) {
  RefStarFileContent content = BaseContent();
  content.stars = CameraStars(NarrowFieldCamera(), 37, PhotometricLadder{});
  ASSERT_EQ(Read(RefStarFileText(content)), 1) << output_;
  EXPECT_EQ(record_->NumOfRefStars, 37);
  const RefStar& last = record_->RefStars[36];
  EXPECT_FLOAT_EQ(last.X, static_cast<float>(content.stars[36].x));
  EXPECT_FLOAT_EQ(last.Ra, static_cast<float>(content.stars[36].ra));
  // The last ladder star is unmeasured and reads with pixel sum 0; the first has pixel sum 1.
  EXPECT_EQ(last.PixelSum, 0);
  EXPECT_EQ(record_->RefStars[0].PixelSum, 1);
}

// No entries is not an invalid list but a measurement shortfall, and the count is set to 0 before
// that check.
TEST_F(RefStarReader, ListToTheEndWithoutEntriesHasTooFewMeasurements) {
  RefStarFileContent content = BaseContent();
  content.stars.clear();
  EXPECT_EQ(Read(RefStarFileText(content)), 0);
  EXPECT_EQ(output_, TooFewMeasurements());
  EXPECT_EQ(record_->NumOfRefStars, 0);
}

// Resetting every pixel sum makes all 41 stars unmeasured.
TEST_F(RefStarReader, StarsWithoutPixelSumsHaveTooFewMeasurements) {
  RefStarFileContent content = BaseContent();
  for (RefStarFileEntry& star : content.stars) star.pixelSum.reset();
  EXPECT_EQ(Read(RefStarFileText(content)), 0);
  EXPECT_EQ(output_, TooFewMeasurements());
}

// The first read's output is the reference; the variants must print exactly the same.
TEST_F(RefStarReader, LineEndsCarryNoMeaning) {
  const std::string text = RefStarFileText(BaseContent());
  ASSERT_EQ(Read(text), 1);
  const std::string expected = output_;

  std::string oneLine = text;
  // Newlines turned into spaces change nothing, so the reader separates items by whitespace, not
  // by line.
  for (char& c : oneLine) c = c == '\n' ? ' ' : c;
  EXPECT_EQ(Read(oneLine), 1);
  EXPECT_EQ(output_, expected);

  // DOS line ends, and an end-of-file byte with rubbish after it.
  std::string dos;
  for (const char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Nothing after the end-of-file byte is read, so the fake entry and its rubbish are ignored.
  EXPECT_EQ(Read(dos + "\x1A" + "RefStar99 rubbish"), 1);
  EXPECT_EQ(output_, expected);
}

// The four reset settings are left out of the text entirely.
TEST_F(RefStarReader, AbsentDetectionSettingsGetStandardValuesWithWarnings) {
  RefStarFileContent content = BaseContent();
  content.noiseLevel.reset();
  content.maxStarDiameter.reset();
  content.minStarDiameter.reset();
  content.gamma.reset();
  // Set beforehand so the test proves the standard value replaces it rather than an earlier value
  // surviving.
  GammaCorrection = 1.7F;  // an earlier value must not survive
  ASSERT_EQ(Read(RefStarFileText(content)), 1) << output_;
  // The warnings come after the reading "ok!" and before the plate constants are computed.
  EXPECT_THAT(output_, StartsWith("Reading reference star positions ... ok!\n"
                                  "WARNING: NoiseLevel not defined! Use standard value 10.\n"
                                  "WARNING: MaxStarDiameter not defined! Use standard value 5.\n"
                                  "WARNING: MinStarDiameter not defined! Use standard value 1.\n"
                                  "WARNING: Gamma correction not defined! Use standard value 1.0.\n"
                                  "Computing plate constants ... ok!\n\nOperation mode"));
  EXPECT_EQ(NoiseLevel, 10.0F);
  EXPECT_EQ(MaxStarDiameter, 5.0F);
  EXPECT_EQ(MinStarDiameter, 1.0F);
  EXPECT_EQ(GammaCorrection, 1.0F);
  // Gamma 1.0 makes the table the identity for all 256 levels.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(GammaTable[v], v);
  // The centre from the file is still read even though the gamma item before it is absent.
  EXPECT_EQ(record_->CenterOfPlateX, 192.0F);
  EXPECT_EQ(record_->CenterOfPlateY, 144.0F);
}

// `content` lacks the noise level, but the full base file is read first so the globals hold 12, 6
// and 2.
TEST_F(RefStarReader, EarlierSettingsNeverStandForAbsentItems) {
  RefStarFileContent content = BaseContent();
  content.noiseLevel.reset();
  ASSERT_EQ(Read(RefStarFileText(BaseContent())), 1);  // sets 12, 6, 2
  ASSERT_EQ(Read(RefStarFileText(content)), 1);
  // The second read warns and uses 10, not the 12 left from the first.
  EXPECT_THAT(output_, HasSubstr("ok!\nWARNING: NoiseLevel not defined! Use standard value 10.\nComputing"));
  EXPECT_EQ(NoiseLevel, 10.0F);
}

// `items` replaces "NoiseLevel 12" in the base text; `inForce` is the value expected afterwards.
struct NoiseCase {
  const char* items;
  float inForce;
  // Gives the case its printed form, the item text.
  friend std::ostream& operator<<(std::ostream& out, const NoiseCase& c) { return out << c.items; }
};

class NoiseLevelInForce : public RefStarReader, public testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseLevelInForce, IsClampedWithoutAMessage) {
  std::string text = RefStarFileText(BaseContent());
  // 13 is the length of "NoiseLevel 12".
  text.replace(text.find("NoiseLevel 12"), 13, GetParam().items);
  ASSERT_EQ(Read(text), 1) << output_;
  EXPECT_EQ(NoiseLevel, GetParam().inForce);
  EXPECT_THAT(output_, Not(HasSubstr("WARNING")));
  EXPECT_EQ(MaxStarDiameter, 6.0F);
  EXPECT_EQ(MinStarDiameter, 2.0F);  // a valid value from the file stays in force
}

// Accepted values are pulled into 5 to 40 without a warning: 2.5 and 1 become 5, 45 and 50 become
// 40. A repeated item keeps its last value, 20 over 12, and the minimum diameter's last value 2
// wins over 3.
INSTANTIATE_TEST_SUITE_P(Values, NoiseLevelInForce,
                         testing::Values(NoiseCase{"NoiseLevel 2.5", 5.0F}, NoiseCase{"NoiseLevel 45", 40.0F},
                                         NoiseCase{"NoiseLevel 1", 5.0F}, NoiseCase{"NoiseLevel 50", 40.0F},
                                         NoiseCase{"NoiseLevel 12 NoiseLevel 20", 20.0F},
                                         NoiseCase{"MinStarDiameter 3 NoiseLevel 12 MinStarDiameter 2",
                                                   12.0F}),
                         PrintedName());

// A guided file carries no date or time, and every reference field stays NotSet.
TEST_F(RefStarReader, GuidedFileLeavesTheReferenceInstantUnset) {
  ASSERT_EQ(Read(RefStarFileText(BaseContent("guided"))), 1) << output_;
  EXPECT_EQ(OperationMode, 1);
  EXPECT_EQ(ReferenceDate.Year, NotSet);
  EXPECT_EQ(ReferenceDate.Month, NotSet);
  EXPECT_EQ(ReferenceDate.Day, NotSet);
  EXPECT_EQ(ReferenceTime.Hour, NotSet);
  EXPECT_EQ(ReferenceTime.Second, NotSet);
}

// Each read sets OperationMode anew: 0 unguided, 1 guided, 2 drifting.
TEST_F(RefStarReader, ReadingCallGivesBackTheFilesOperationMode) {
  for (const char* mode : {"unguided", "guided", "drifting"}) {
    ASSERT_EQ(Read(RefStarFileText(BaseContent(mode))), 1) << output_;
    EXPECT_EQ(OperationMode, std::string(mode) == "unguided" ? 0 : std::string(mode) == "guided" ? 1 : 2);
  }
  // These come from the last read in the loop, the drifting file.
  EXPECT_FLOAT_EQ(DriftCorrection[0], 10.0F);
  EXPECT_FLOAT_EQ(DriftCorrection[1], 20.0F);
  EXPECT_FLOAT_EQ(DriftCorrection[2], 0.5F);
}

// `stars` is the star count, `last` and `pair` shape the ladder, `order` is the requested order
// and `fitted` the order expected after the cap.
struct OrderCase {
  int stars;
  int last;  // photometric ladder: stars 2^0 .. 2^last and one pair
  int pair;
  int order;
  int fitted;
  friend std::ostream& operator<<(std::ostream& out, const OrderCase& c) {
    return out << c.stars << " stars order " << c.order;
  }
};

class OrderCap : public RefStarReader, public testing::WithParamInterface<OrderCase> {};

TEST_P(OrderCap, FewStarsLowerTheOrder) {
  const OrderCase& c = GetParam();
  PhotometricLadder ladder;
  ladder.last = c.last;
  ladder.pairSteps = {c.pair};
  RefStarFileContent content;
  content.order = c.order;
  // The non-symmetric layout is used so that star counts as low as six still come out exactly.
  content.stars = CameraStars(NarrowFieldCamera(), c.stars, ladder, /*symmetric=*/false);
  // Guards that the ladder really produced the intended star count, or the case would test some
  // other count.
  ASSERT_EQ(static_cast<int>(content.stars.size()), c.stars);
  ASSERT_EQ(Read(RefStarFileText(content)), 1) << output_;
  EXPECT_EQ(record_->OrderOfPlateConstants, c.fitted);
  // Order n gives (n(n+3)+2)/2 constants: 3 for order 1, 6 for order 2, 10 for order 3.
  EXPECT_EQ(record_->NumOfPlateConstants, (c.fitted * (c.fitted + 3) + 2) / 2);
  EXPECT_THAT(output_, HasSubstr("Order of plate constants: " + std::to_string(c.fitted) + "\n"));
}

// In every case the fitted order is the highest one not above the request whose constant count is
// below the star count: 6 stars give order 1, 7 to 10 give order 2, and 11 give order 3, while a
// lower request such as order 1 with 11 stars stays as asked.
INSTANTIATE_TEST_SUITE_P(Counts, OrderCap,
                         testing::Values(OrderCase{6, 3, 5, 3, 1}, OrderCase{6, 3, 5, 2, 1},
                                         OrderCase{7, 4, 6, 2, 2}, OrderCase{8, 5, 7, 3, 2},
                                         OrderCase{10, 7, 9, 3, 2}, OrderCase{11, 8, 10, 3, 3},
                                         OrderCase{11, 8, 10, 1, 1}),
                         PrintedName());

}  // namespace
