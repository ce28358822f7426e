#include "calibration/frame_analysis/refstar_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/frame_analysis/star_detection.h"
#include "calibration/geometry/sphere.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"

namespace {

// Everything `write` writes to a stream.
std::string Written(const std::function<void(std::FILE*)>& write) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return "<no temporary file>";
  write(stream);
  std::string text;
  std::rewind(stream);
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text.push_back(static_cast<char>(c));
  std::fclose(stream);
  return text;
}

class RefStarWriterTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    plate = NewClearedPlate();
    plate->SiteCode = 17;
    plate->Longitude = 13.5F;
    plate->Latitude = 52.25F;
    plate->Altitude = 40;
    plate->CenterOfPlateX = 192.0F;
    plate->CenterOfPlateY = 144.0F;
    plate->OrderOfPlateConstants = 3;
    NoiseLevel = 12.0F;
    MaxStarDiameter = 5.0F;
    MinStarDiameter = 1.0F;
    VideoBrightness = 120;
    VideoContrast = 130;
    GammaCorrection = 1.0F;
    DriftCorrection[0] = 10.0F;
    DriftCorrection[1] = 20.5F;
    DriftCorrection[2] = 1.25F;
    ObservationDate = {9, 2, 2021};
    ObservationTime = {21, 15, 42.7F};
    instant = CaptureInstant();
  }

  std::string Header() {
    return Written([&](std::FILE* s) { WriteRefStarHeader(s, plate.get(), &instant); });
  }

  // One matched pair per star: star i with detection i, the detection
  // marked (X negated) as the matching leaves it.
  std::string Entries(const std::vector<RefStar>& list, std::vector<DetectedStar> stars, int* number) {
    std::vector<int> pairStar, pairDetection;
    for (std::size_t i = 0; i < list.size(); ++i) {
      pairStar.push_back(static_cast<int>(i));
      pairDetection.push_back(static_cast<int>(i));
      stars[i].X = -stars[i].X;
    }
    return Written([&](std::FILE* s) {
      WriteRefStarEntries(s, &instant, list.data(), stars.data(), pairStar.data(), pairDetection.data(),
                          static_cast<int>(list.size()), number);
    });
  }

  static RefStar Star(float magnitude, float colour, float ra, float de) {
    RefStar star{};
    star.Magnitude = magnitude;
    star.ColorIndex = colour;
    star.Ra = ra;
    star.De = de;
    return star;
  }

  PlatePtr plate;
  Instant instant{};
};

TEST_F(RefStarWriterTest, UnguidedHeaderCarriesTheInstant) {
  OperationMode = 0;
  EXPECT_EQ(Header(),
            "SiteCode 17\n"
            "Longitude 13.500000\n"
            "Latitude 52.250000\n"
            "Altitude 40\n"
            "OperationMode unguided\n"
            "ReferenceDate 2021 2 9\n"
            "ReferenceTime 21 15 42\n"
            "NoiseLevel 12.0\n"
            "MaxStarDiameter 5.0\n"
            "MinStarDiameter 1.0\n"
            "VideoBrightness 120\n"
            "VideoContrast 130\n"
            "GammaCorrection 1.00\n"
            "CenterOfPlate  192  144\n"
            "OrderOfPlateConstants 3\n"
            "NumOfRefStars -1\n");
}

// The lines between "OperationMode" and "NoiseLevel" for each mode.
struct ModeCase {
  int mode;
  std::string lines;
  friend std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << "mode " << c.mode; }
};

class RefStarWriterModeTest : public RefStarWriterTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RefStarWriterModeTest, ModeDecidesTheInstantAndDriftLines) {
  OperationMode = GetParam().mode;
  const std::string header = Header();
  const std::size_t from = header.find("OperationMode");
  const std::size_t to = header.find("NoiseLevel");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(header.substr(from, to - from), GetParam().lines);
}

// Any mode but 0 and 1 is drifting, as for the pixel-to-sky conversion;
// NotSet must not index past the three words.
INSTANTIATE_TEST_SUITE_P(
    Modes, RefStarWriterModeTest,
    testing::Values(ModeCase{0, "OperationMode unguided\nReferenceDate 2021 2 9\nReferenceTime 21 15 42\n"},
                    ModeCase{1, "OperationMode guided\n"},
                    ModeCase{2,
                             "OperationMode drifting\nReferenceDate 2021 2 9\nReferenceTime 21 15 42\n"
                             "DriftCorrection 10.000 20.500 1.250\n"},
                    ModeCase{NotSet,
                             "OperationMode drifting\nReferenceDate 2021 2 9\nReferenceTime 21 15 42\n"
                             "DriftCorrection 10.000 20.500 1.250\n"}),
    PrintedName());

TEST_F(RefStarWriterTest, PlateCentreIsWrittenInsideTheFrame) {
  // 383.6 would print as 384, the frame width, which the reader rejects.
  OperationMode = 1;
  plate->CenterOfPlateX = 383.6F;
  plate->CenterOfPlateY = 287.5F;
  EXPECT_NE(Header().find("CenterOfPlate  383  287\n"), std::string::npos);
  plate->CenterOfPlateX = -0.7F;
  plate->CenterOfPlateY = 287.4F;
  EXPECT_NE(Header().find("CenterOfPlate    0  287\n"), std::string::npos);
}

TEST_F(RefStarWriterTest, SiderealHoursSinceTheInstant) {
  // Hand values: 1 h of UT is 1.0027378030920162 sidereal hours; the
  // captured second is whole (42), so 21:15:42.0 is no time at all.
  ObservationTime = {22, 15, 42.0F};
  EXPECT_NEAR(SiderealHoursBetween(instant, ObservationInstant()), 1.0027378030920162, 1e-9);
  ObservationTime = {21, 15, 42.0F};
  EXPECT_NEAR(SiderealHoursBetween(instant, ObservationInstant()), 0.0, 1e-12);
  // Across the end of February: 2021-02-28 23:00 to 2021-03-01 01:00 is 2 h.
  const Instant lateFebruary{2021, 2, 28, 23, 0, 0};
  ObservationDate = {1, 3, 2021};
  ObservationTime = {1, 0, 0.0F};
  EXPECT_NEAR(SiderealHoursBetween(lateFebruary, ObservationInstant()), 2.0054756061840324, 1e-9);
}

TEST_F(RefStarWriterTest, EntryTakesCatalogueDataAndTheDetectionsCentroid) {
  OperationMode = 0;
  ObservationTime = {22, 15, 42.0F};
  DetectedStar detection{100.25F, 50.75F, 3.4F, 1234};
  int number = 0;
  // RA 5.5 - 1.0027378 h = 4.4972622.
  EXPECT_EQ(Entries({Star(3.2F, 0.6F, 5.5F, 45.25F)}, {detection}, &number),
            "RefStar1  3.2  0.6      1234   4.4973  45.2500 100.25  50.75\n");
  EXPECT_EQ(number, 1);
}

TEST_F(RefStarWriterTest, NumberingContinuesAcrossCalls) {
  OperationMode = 0;
  ObservationTime = {21, 15, 42.0F};
  const DetectedStar detection{10.0F, 20.0F, 1.0F, 50};
  int number = 6;
  const std::string text = Entries({Star(1.0F, 0.0F, 1.0F, 0.0F), Star(2.0F, 0.0F, 2.0F, 0.0F)},
                                   {detection, detection}, &number);
  EXPECT_EQ(text.rfind("RefStar7 ", 0), 0U);
  EXPECT_NE(text.find("\nRefStar8 "), std::string::npos);
  EXPECT_EQ(number, 8);
}

// Right ascension before the shift (ra, hours), days after the captured
// instant, and the text written.
struct RaCase {
  float ra;
  int daysLater;
  const char* written;
  friend std::ostream& operator<<(std::ostream& out, const RaCase& c) {
    return out << "ra " << c.ra << " after " << c.daysLater << " days";
  }
};

class RefStarWriterRaTest : public RefStarWriterTest, public testing::WithParamInterface<RaCase> {};

TEST_P(RefStarWriterRaTest, RightAscensionIsWrittenWithin0To24) {
  OperationMode = 0;
  ObservationDate = {9 + GetParam().daysLater, 2, 2021};
  ObservationTime = {21, 15, 42.0F};
  const DetectedStar detection{10.0F, 20.0F, 1.0F, 50};
  int number = 0;
  const std::string text = Entries({Star(1.0F, 0.0F, GetParam().ra, 0.0F)}, {detection}, &number);
  EXPECT_EQ(text.substr(29, 8), GetParam().written) << text;
}

// -0.3 + 24 = 23.7; 23.99995 is above 23.9999 and would print as 24.0000;
// -24.3 needs 24 added twice; 24.5 (a star shifted past 24 by a negative
// elapsed time) is 0.5; two days of 24.0657 sidereal hours each take 5.5 to
// 5.5 - 48.1314145 + 48 = 5.3685855.
INSTANTIATE_TEST_SUITE_P(Wrap, RefStarWriterRaTest,
                         testing::Values(RaCase{-0.3F, 0, " 23.7000"}, RaCase{23.99995F, 0, "  0.0000"},
                                         RaCase{-24.3F, 0, " 23.7000"}, RaCase{24.5F, 0, "  0.5000"},
                                         RaCase{5.5F, 2, "  5.3686"}),
                         PrintedName());

TEST_F(RefStarWriterTest, GuidedCameraKeepsTheCataloguePosition) {
  // A guided file has no reference instant; an hour later the catalogue
  // position still is the position.
  OperationMode = 1;
  ObservationTime = {22, 15, 42.0F};
  const DetectedStar detection{10.0F, 20.0F, 1.0F, 50};
  int number = 0;
  const std::string text = Entries({Star(1.0F, 0.0F, 5.5F, 0.0F)}, {detection}, &number);
  EXPECT_EQ(text.substr(29, 8), "  5.5000");
}

TEST_F(RefStarWriterTest, EntriesTheReaderWouldRejectAreLeftOut) {
  OperationMode = 0;
  ObservationTime = {21, 15, 42.0F};
  const DetectedStar detection{383.996F, 287.999F, 1.0F, 50};
  int number = 0;
  const std::string text =
      Entries({Star(12.06F, 0.0F, 1.0F, 0.0F),   // prints as 12.1: beyond 12
               Star(12.04F, 5.04F, 1.0F, 0.0F),  // 12.0 and 5.0: kept
               Star(3.0F, -2.06F, 1.0F, 0.0F),   // -2.1: beyond -2
               Star(-5.06F, 0.0F, 1.0F, 0.0F)},  // -5.1: beyond -5
              {detection, detection, detection, detection}, &number);
  // The centroid would print as the frame size; it is kept inside.
  EXPECT_EQ(text, "RefStar1 12.0  5.0        50   1.0000   0.0000 383.99 287.99\n");
  EXPECT_EQ(number, 1);
}

}  // namespace
