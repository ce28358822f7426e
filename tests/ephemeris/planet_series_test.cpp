#include "ephemeris/planet_series.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/units.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Series of one body for a hand-made pair of files: the terms of each of
// the 18 series, coordinate c (0 L, 1 B, 2 R) and power j.
struct BodySeries {
  std::vector<PlanetTerm> terms[3][6];
};

template <class T>
void Append(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writes planets.ndx and planets.dat into `dir`: the bodies' terms one after
// the other from record 0, each series' FirstTerm the running record number;
// bodies not given are empty.
void WriteSeriesFiles(const TempDir& dir, const std::vector<std::pair<int, BodySeries>>& bodies) {
  PlanetIndexEntry index[PlanetBodies] = {};
  std::string terms;
  std::int16_t next = 0;
  for (int body = 0; body < PlanetBodies; ++body) {
    const BodySeries* series = nullptr;
    for (const auto& [number, s] : bodies) {
      if (number == body) series = &s;
    }
    for (int c = 0; c < 3; ++c) {
      for (int j = 0; j < 6; ++j) {
        const auto count = static_cast<std::int16_t>(series != nullptr ? series->terms[c][j].size() : 0);
        index[body].Series[c][j] = {next, count};
        next = static_cast<std::int16_t>(next + count);
        if (series != nullptr) {
          for (const PlanetTerm& t : series->terms[c][j]) Append(terms, t);
        }
      }
    }
  }
  std::string indexBytes;
  for (const PlanetIndexEntry& e : index) Append(indexBytes, e);
  WriteFileBytes(dir.File("planets.ndx"), indexBytes);
  WriteFileBytes(dir.File("planets.dat"), terms);
}

// Terms with phase + frequency tau = 0 at tau = 0.5 have cosine 1 exactly,
// so the sums below are exact in binary floating point.
BodySeries ExactBody() {
  BodySeries s;
  s.terms[0][0] = {{1.5, 0.0, 0.0}, {0.25, -1.0, 2.0}};  // L0 = 1.75
  s.terms[0][1] = {{0.5, 0.0, 0.0}};                     // L1 tau = 0.25
  s.terms[1][0] = {{0.125, 0.0, 0.0}};                   // B0 = 0.125
  s.terms[1][2] = {{1.0, 0.5, -1.0}};                    // B2 tau^2 = 0.25
  s.terms[2][0] = {{0.5, 0.0, 0.0}};                     // R0 = 0.5
  s.terms[2][5] = {{32.0, 0.0, 0.0}};                    // R5 tau^5 = 1
  return s;
}
constexpr double kExactT = 5.0;  // tau = 0.5
constexpr int kExactTerms = 7;

class PlanetSeriesTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    std::strcpy(DataDirectory, dir_.path().c_str());
  }
  void TearDown() override {
    FreePlanetTerms();
    ResetSharedSettings();
  }

  // LoadPlanet with its printed text.
  int Load(int body, std::string* printed) {
    CaptureStdout();
    const int result = LoadPlanet(body);
    *printed = GetCapturedStdout();
    return result;
  }

  // A load that fails prints `message` and leaves the index and the next
  // free slot as they were.
  void ExpectFailedLoad(int body, const std::string& message) {
    PlanetIndexEntry before[PlanetBodies];
    std::memcpy(before, PlanetSeries.PlanetIndex, sizeof before);
    const int next = PlanetSeries.NextPlanetTerm;
    std::string printed;
    EXPECT_EQ(Load(body, &printed), 0);
    EXPECT_EQ(printed, message);
    EXPECT_EQ(std::memcmp(before, PlanetSeries.PlanetIndex, sizeof before), 0);
    EXPECT_EQ(PlanetSeries.NextPlanetTerm, next);
  }

  TempDir dir_;
};

TEST_F(PlanetSeriesTest, SmallFilesGiveExactCoordinates) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  AllocPlanetTerms();
  EXPECT_EQ(PlanetSeries.NextPlanetTerm, 1);
  std::string printed;
  ASSERT_EQ(Load(1, &printed), 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(PlanetSeries.NextPlanetTerm, 1 + kExactTerms);
  EXPECT_EQ(PlanetSeries.PlanetIndex[1].Series[0][0].FirstTerm, 0);  // first term in slot 1
  EclipticPosition p{};
  PlanetHeliocentric(1, kExactT, &p);
  EXPECT_EQ(p.Longitude, 2.0);
  EXPECT_EQ(p.Latitude, 0.375);
  EXPECT_EQ(p.Distance, 1.5);
}

TEST_F(PlanetSeriesTest, LongitudeIsReducedIntoOneTurn) {
  BodySeries s;
  s.terms[0][0] = {{-0.5, 0.0, 0.0}, {4.0 * TwoPi, 0.0, 0.0}};
  WriteSeriesFiles(dir_, {{0, s}});
  AllocPlanetTerms();
  std::string printed;
  ASSERT_EQ(Load(0, &printed), 1);
  EclipticPosition p{};
  PlanetHeliocentric(0, 0.0, &p);
  EXPECT_NEAR(p.Longitude, TwoPi - 0.5, 1e-14);
}

TEST_F(PlanetSeriesTest, SecondBodyFollowsTheFirstInTheBuffer) {
  BodySeries other;
  other.terms[2][0] = {{3.0, 0.0, 0.0}};
  WriteSeriesFiles(dir_, {{4, other}, {1, ExactBody()}});
  AllocPlanetTerms();
  std::string printed;
  ASSERT_EQ(Load(4, &printed), 1);
  ASSERT_EQ(Load(1, &printed), 1);
  EXPECT_EQ(PlanetSeries.PlanetIndex[4].Series[2][0].FirstTerm, 0);  // slot 1
  EXPECT_EQ(PlanetSeries.PlanetIndex[1].Series[0][0].FirstTerm, 1);  // slots 2 to 8
  EXPECT_EQ(PlanetSeries.NextPlanetTerm, 2 + kExactTerms);
  EclipticPosition p{};
  PlanetHeliocentric(1, kExactT, &p);
  EXPECT_EQ(p.Distance, 1.5);
  PlanetHeliocentric(4, kExactT, &p);
  EXPECT_EQ(p.Distance, 3.0);
}

TEST_F(PlanetSeriesTest, EmptyAndUnloadedBodiesGiveZero) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  AllocPlanetTerms();
  std::string printed;
  ASSERT_EQ(Load(2, &printed), 1);  // 18 empty series
  EclipticPosition p{1.0, 1.0, 1.0};
  PlanetHeliocentric(2, kExactT, &p);
  EXPECT_EQ(p.Longitude, 0.0);
  EXPECT_EQ(p.Latitude, 0.0);
  EXPECT_EQ(p.Distance, 0.0);
  p = {1.0, 1.0, 1.0};
  PlanetHeliocentric(1, kExactT, &p);  // not loaded
  EXPECT_EQ(p.Distance, 0.0);
  ASSERT_EQ(Load(1, &printed), 1);
  for (int body : {-1, PlanetBodies}) {
    p = {1.0, 1.0, 1.0};
    PlanetHeliocentric(body, kExactT, &p);
    EXPECT_EQ(p.Longitude, 0.0);
    EXPECT_EQ(p.Distance, 0.0);
  }
}

TEST_F(PlanetSeriesTest, AllocationAndReleaseForgetTheLoadedBodies) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  AllocPlanetTerms();
  std::string printed;
  ASSERT_EQ(Load(1, &printed), 1);
  FreePlanetTerms();
  EXPECT_EQ(PlanetSeries.PlanetTerms, nullptr);
  EclipticPosition p{1.0, 1.0, 1.0};
  PlanetHeliocentric(1, kExactT, &p);  // no buffer, yet no read from it
  EXPECT_EQ(p.Longitude, 0.0);
  EXPECT_EQ(p.Latitude, 0.0);
  EXPECT_EQ(p.Distance, 0.0);

  ExpectFailedLoad(1, "\nERROR: Invalid ephemeris series of body 1 in LoadPlanet.\n");  // no buffer
  AllocPlanetTerms();
  ASSERT_EQ(Load(1, &printed), 1);
  AllocPlanetTerms();  // a new buffer forgets what the old one held
  EXPECT_EQ(PlanetSeries.NextPlanetTerm, 1);
  p = {1.0, 1.0, 1.0};
  PlanetHeliocentric(1, kExactT, &p);
  EXPECT_EQ(p.Distance, 0.0);
}

TEST_F(PlanetSeriesTest, MissingFiles) {
  AllocPlanetTerms();
  ExpectFailedLoad(3, "\nERROR: Could not open ephemeris index file 'planets.ndx' for read!\n");
  WriteFileBytes(dir_.File("planets.ndx"), std::string(72 * PlanetBodies, '\0'));
  ExpectFailedLoad(3, "\nERROR: Could not open ephemeris data file 'planets.dat' for read!\n");
}

TEST_F(PlanetSeriesTest, FilesThatEndEarly) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  AllocPlanetTerms();
  std::string printed;
  ASSERT_EQ(Load(1, &printed), 1);
  const std::string index = ReadFileBytes(dir_.File("planets.ndx"));
  const std::string terms = ReadFileBytes(dir_.File("planets.dat"));

  // The entry of body 1 ends one byte short.
  WriteFileBytes(dir_.File("planets.ndx"), index.substr(0, 2 * 72 - 1));
  ExpectFailedLoad(1, "\nERROR: Could not read ephemeris index file 'planets.ndx'!\n");
  WriteFileBytes(dir_.File("planets.ndx"), index);
  // The last term of body 1 ends one byte short.
  WriteFileBytes(dir_.File("planets.dat"), terms.substr(0, terms.size() - 1));
  ExpectFailedLoad(1, "\nERROR: Could not read ephemeris data file 'planets.dat'!\n");
  WriteFileBytes(dir_.File("planets.dat"), "");
  ExpectFailedLoad(1, "\nERROR: Could not read ephemeris data file 'planets.dat'!\n");

  // The body loaded first is untouched by the failures.
  EclipticPosition p{};
  PlanetHeliocentric(1, kExactT, &p);
  EXPECT_EQ(p.Longitude, 2.0);
  EXPECT_EQ(p.Latitude, 0.375);
  EXPECT_EQ(p.Distance, 1.5);
}

// An index entry damaged in one series reference; `edit` changes the entry of
// body 1 as it stands in the file.
struct DamagedEntryCase {
  std::string name;
  void (*edit)(PlanetIndexEntry& entry);
};

class DamagedEntryTest : public PlanetSeriesTest, public testing::WithParamInterface<DamagedEntryCase> {};

TEST_P(DamagedEntryTest, IsRefused) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  std::string index = ReadFileBytes(dir_.File("planets.ndx"));
  PlanetIndexEntry entry;
  std::memcpy(&entry, index.data() + 72, sizeof entry);
  GetParam().edit(entry);
  std::memcpy(index.data() + 72, &entry, sizeof entry);
  WriteFileBytes(dir_.File("planets.ndx"), index);
  AllocPlanetTerms();
  ExpectFailedLoad(1, "\nERROR: Invalid ephemeris series of body 1 in LoadPlanet.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedEntryTest,
    testing::Values(
        DamagedEntryCase{"NegativeCount", [](PlanetIndexEntry& e) { e.Series[1][3].TermCount = -1; }},
        DamagedEntryCase{"NegativeFirstTerm",
                         [](PlanetIndexEntry& e) {
                           for (auto& c : e.Series) {
                             for (auto& s : c) s.FirstTerm = static_cast<std::int16_t>(s.FirstTerm - 100);
                           }
                         }},
        DamagedEntryCase{"GapBetweenSeries", [](PlanetIndexEntry& e) { e.Series[2][0].FirstTerm += 1; }},
        DamagedEntryCase{"OverlappingSeries", [](PlanetIndexEntry& e) { e.Series[0][1].FirstTerm -= 1; }}),
    CaseName());

// More terms than the whole buffer holds: the buffer is full, the entry is
// not called invalid.
TEST_F(PlanetSeriesTest, MoreTermsThanSlots) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  std::string index = ReadFileBytes(dir_.File("planets.ndx"));
  PlanetIndexEntry entry;
  std::memcpy(&entry, index.data() + 72, sizeof entry);
  entry.Series[2][5].TermCount = PlanetTermSlots;
  std::memcpy(index.data() + 72, &entry, sizeof entry);
  WriteFileBytes(dir_.File("planets.ndx"), index);
  AllocPlanetTerms();
  // 7 terms of ExactBody less R5's 1, plus the slots: 2643 terms, 2636 free.
  ExpectFailedLoad(
      1, "\nERROR: Ephemeris term buffer full: 2643 terms of body 1, 2636 free slots in LoadPlanet.\n");
}

TEST_F(PlanetSeriesTest, BodyOutsideTheIndexOrNoBuffer) {
  WriteSeriesFiles(dir_, {{1, ExactBody()}});
  ExpectFailedLoad(1, "\nERROR: Invalid ephemeris series of body 1 in LoadPlanet.\n");  // no buffer
  AllocPlanetTerms();
  ExpectFailedLoad(-1, "\nERROR: Invalid ephemeris series of body -1 in LoadPlanet.\n");
  ExpectFailedLoad(9, "\nERROR: Invalid ephemeris series of body 9 in LoadPlanet.\n");
}

// The files the build writes from data/vsop87d-earth.csv.
class GeneratedSeriesTest : public PlanetSeriesTest {
 protected:
  void SetUp() override {
    PlanetSeriesTest::SetUp();
    std::strcpy(DataDirectory, KESTRIX_PLANET_SERIES_DIR);
  }
};

TEST_F(GeneratedSeriesTest, HoldTheEarthFromSlotOne) {
  EXPECT_EQ(ReadFileBytes(std::string(KESTRIX_PLANET_SERIES_DIR) + "/planets.ndx").size(), 648u);
  EXPECT_EQ(ReadFileBytes(std::string(KESTRIX_PLANET_SERIES_DIR) + "/planets.dat").size(), 58200u);
  AllocPlanetTerms();
  std::string printed;
  for (int body = 0; body < PlanetBodies; ++body) {
    if (body != 3) {
      ASSERT_EQ(Load(body, &printed), 1) << body;  // empty
    }
  }
  ASSERT_EQ(PlanetSeries.NextPlanetTerm, 1);
  ASSERT_EQ(Load(3, &printed), 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(PlanetSeries.NextPlanetTerm, 2426);
  // Term counts of the Earth's VSOP87D series (data/vsop87d-earth.csv):
  // L0 to L5, B0 to B5, R0 to R5.
  const int counts[3][6] = {{559, 341, 142, 22, 11, 5}, {184, 99, 49, 11, 5, 0}, {526, 292, 139, 27, 10, 3}};
  int slot = 0;
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(PlanetSeries.PlanetIndex[3].Series[c][j].FirstTerm, slot) << c << ' ' << j;
      EXPECT_EQ(PlanetSeries.PlanetIndex[3].Series[c][j].TermCount, counts[c][j]) << c << ' ' << j;
      slot += counts[c][j];
    }
  }
  EXPECT_EQ(slot, 2425);
  // The first and the last row of the CSV.
  const PlanetTerm& first = PlanetSeries.PlanetTerms[1];
  EXPECT_EQ(first.Amplitude, 1.75347045673);
  EXPECT_EQ(first.Phase, 0.0);
  EXPECT_EQ(first.Frequency, 0.0);
  const PlanetTerm& last = PlanetSeries.PlanetTerms[2425];
  EXPECT_EQ(last.Amplitude, 1e-11);
  EXPECT_EQ(last.Phase, 0.38068797142);
  EXPECT_EQ(last.Frequency, 18849.2275499742);
  // Room for the Earth only once: a second copy would not fit into the 211
  // slots left (2637 less slot 0 and the 2425 terms).
  ExpectFailedLoad(
      3, "\nERROR: Ephemeris term buffer full: 2425 terms of body 3, 211 free slots in LoadPlanet.\n");
}

}  // namespace
