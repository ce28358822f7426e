// Site table lookups in tables written by python3-dbf (checked by
// python3-dbfread) through tests/data/site_table.py, and site distances
// against hand-computed great-circle distances.
#include "station/site_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/case_name.h"
#include "support/independent_tools.h"
#include "support/temp_dir.h"

namespace {

// Runs each test in a fresh current directory, where the table is looked for.
class SiteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  void WriteTable(const std::string& options = "") {
    ASSERT_EQ(RunQuietly(DataScript("site_table.py") + " write " + dir_.path().string() + " " + options), 0)
        << "python3-dbf and python3-dbfread are needed";
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

struct LookupCase {
  std::string name;
  const char* code;
  int result;
  double longitude;  // degrees, from the script's degrees, minutes, seconds
  double latitude;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class Lookups : public SiteTableTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookups, FindTheSiteByItsFirstFiveCharacters) {
  const LookupCase& c = GetParam();
  WriteTable();
  float longitude = -999.0F;
  float latitude = -999.0F;
  EXPECT_EQ(LookupSite(c.code, &longitude, &latitude), c.result);
  if (c.result != 0) {
    EXPECT_EQ(longitude, -999.0F);
    EXPECT_EQ(latitude, -999.0F);
    return;
  }
  EXPECT_NEAR(longitude, c.longitude, 1e-5);
  EXPECT_NEAR(latitude, c.latitude, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Lookups,
    ::testing::Values(LookupCase{"EastNorth", "00042", 0, 13.25, 51.5},
                      // 70 + 40/60 + 12.5/3600 = 70.6701389; 33 + 26/60 + 42/3600 = 33.445
                      LookupCase{"WestSouth", "00007", 0, -70.6701389, -33.445},
                      LookupCase{"DeletedRecordIsSearched", "00013", 0, 5.0, 45.0},
                      LookupCase{"LastRecord", "99999", 0, 10.0, 20.0},
                      LookupCase{"SixCharactersCompareFive", "000421", 0, 13.25, 51.5},
                      LookupCase{"FourCharactersEndAtTheirNul", "0004", -2, 0, 0},
                      LookupCase{"NotListed", "00043", -2, 0, 0}, LookupCase{"Empty", "", -2, 0, 0}),
    CaseName());

TEST_F(SiteTableTest, LastRecordWithoutEndMarkIsFound) {
  WriteTable("--no-end-mark");
  float longitude = 0.0F;
  float latitude = 0.0F;
  EXPECT_EQ(LookupSite("99999", &longitude, &latitude), 0);
  EXPECT_NEAR(longitude, 10.0, 1e-6);
  EXPECT_NEAR(latitude, 20.0, 1e-6);
}

TEST_F(SiteTableTest, LastRecordCutBeforeItsLatitudeLetterIsNotMatched) {
  WriteTable("--no-end-mark");
  // 417-byte header, 7 records of 112 bytes; the last record keeps its code
  // but ends at record byte 67, before the "N" at 68.
  const std::string table = ReadFileBytes(SiteTableFileName);
  ASSERT_EQ(table.size(), 417U + 7U * 112U);
  WriteFileBytes(SiteTableFileName, table.substr(0, 417 + 6 * 112 + 68));
  float longitude = -999.0F;
  float latitude = -999.0F;
  EXPECT_EQ(LookupSite("99999", &longitude, &latitude), -2);
  EXPECT_EQ(longitude, -999.0F);
  // One byte more reaches the letter.
  WriteFileBytes(SiteTableFileName, table.substr(0, 417 + 6 * 112 + 69));
  EXPECT_EQ(LookupSite("99999", &longitude, &latitude), 0);
  EXPECT_NEAR(latitude, 20.0, 1e-6);
}

TEST_F(SiteTableTest, TableWithoutRecordsListsNoSite) {
  for (const char* options : {"--empty", "--empty --no-end-mark"}) {
    SCOPED_TRACE(options);
    WriteTable(options);
    float position[2] = {0.0F, 0.0F};
    EXPECT_EQ(LookupSite("00042", &position[0], &position[1]), -2);
    EXPECT_EQ(SiteDistance(42, position), -2);
  }
}

TEST_F(SiteTableTest, NegativeHeaderLengthListsNoSite) {
  WriteTable();
  std::string table = ReadFileBytes(SiteTableFileName);
  table[8] = '\xFF';
  table[9] = '\xFF';
  WriteFileBytes(SiteTableFileName, table);
  float longitude = 0.0F;
  float latitude = 0.0F;
  EXPECT_EQ(LookupSite("00042", &longitude, &latitude), -2);
}

// Numbers are decimal text: words that read as infinity or "not a number"
// elsewhere hold no number, so they count 0 and every distance stays a
// number of kilometres.  Site 00042 (13 15 0.0 E, 51 30 0.0 N) with "inf" for
// its longitude degrees and " nan" for its latitude seconds is at 0 15 0.0 E
// = 0.25 E, 51 30 0 N = 51.5 N; 1 degree of latitude from there is
// 6371 x pi / 180 = 111.19 km.
TEST_F(SiteTableTest, InfinityAndNotANumberAreNoNumbers) {
  WriteTable();
  std::string table = ReadFileBytes(SiteTableFileName);
  // Record 1 from byte 417: longitude degrees at record byte 46, latitude
  // seconds at 59.
  ASSERT_EQ(table.substr(417 + 1, 5), "00042");
  ASSERT_EQ(table.substr(417 + 46, 3), " 13");
  ASSERT_EQ(table.substr(417 + 59, 4), " 0.0");
  table.replace(417 + 46, 3, "inf");
  table.replace(417 + 59, 4, " nan");
  WriteFileBytes(SiteTableFileName, table);
  float longitude = -999.0F;
  float latitude = -999.0F;
  ASSERT_EQ(LookupSite("00042", &longitude, &latitude), 0);
  EXPECT_FLOAT_EQ(longitude, 0.25F);
  EXPECT_FLOAT_EQ(latitude, 51.5F);
  const float position[2] = {0.25F, 52.5F};
  EXPECT_EQ(SiteDistance(42, position), 111);
}

TEST_F(SiteTableTest, MissingTableGivesMinusOne) {
  float position[2] = {13.25F, 51.5F};
  EXPECT_EQ(LookupSite("00042", &position[0], &position[1]), -1);
  EXPECT_EQ(SiteDistance(42, position), -1);
  EXPECT_EQ(position[0], 13.25F);
}

TEST_F(SiteTableTest, DirectoryCannotBeRead) {
  std::filesystem::create_directory(dir_.File("xombsite.dbf"));
  float position[2] = {13.25F, 51.5F};
  EXPECT_EQ(LookupSite("00042", &position[0], &position[1]), -1);
  EXPECT_EQ(SiteDistance(42, position), -1);
  EXPECT_EQ(position[0], 13.25F);
  EXPECT_EQ(position[1], 51.5F);
}

struct DistanceCase {
  std::string name;
  int site;
  float longitude;  // degrees east
  float latitude;   // degrees
  int kilometres;
};

void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

class Distances : public SiteTableTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(Distances, AreRoundedKilometresAndZeroWithin25) {
  const DistanceCase& c = GetParam();
  WriteTable();
  const float position[2] = {c.longitude, c.latitude};
  EXPECT_EQ(SiteDistance(c.site, position), c.kilometres);
}

// Along a meridian from site 00200 (0 E, 0 N) d km is d / 6371 rad, and
// d / 6371 * 180 / pi degrees: 24.9 km 0.2239311, 25.3 km 0.2275284,
// 100.6 km 0.9047175.
INSTANTIATE_TEST_SUITE_P(
    Sites, Distances,
    ::testing::Values(DistanceCase{"SamePlace", 200, 0.0F, 0.0F, 0},
                      DistanceCase{"Within25Km", 200, 0.0F, 0.2239311F, 0},
                      DistanceCase{"Just25Point3Km", 200, 0.0F, 0.2275284F, 25},
                      DistanceCase{"RoundsUp100Point6Km", 200, 0.0F, -0.9047175F, 101},
                      // 6371 x pi / 2 = 10,007.54 km.
                      DistanceCase{"QuarterOfTheEquator", 200, 90.0F, 0.0F, 10008},
                      // Haversine with R = 6371 km from Paris (2.3522 E, 48.8566 N) to
                      // London (0.1278 W, 51.5074 N): 343.56 km (Python 3.11 math, by hand).
                      DistanceCase{"ParisToLondon", 100, -0.1278F, 51.5074F, 344},
                      // "%05i" of 42 is 00042 (13.25 E, 51.5 N); 1 degree of latitude
                      // is 6371 x pi / 180 = 111.19 km.
                      DistanceCase{"FortyTwoIsCode00042", 42, 13.25F, 52.5F, 111},
                      // "%05i" of 123456 is "123456", of which 12345 (8.5 E, 47.25 N) is found.
                      DistanceCase{"SixDigitsMatchOnFive", 123456, 8.5F, 48.25F, 111},
                      DistanceCase{"NotListed", 43, 0.0F, 0.0F, -2}),
    CaseName());

}  // namespace
