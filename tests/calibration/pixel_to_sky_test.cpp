#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "calibration/plate.h"
#include "common/globals.h"
#include "support/case_name.h"
#include "support/pal_frame_test.h"
#include "support/plate_support.h"
#include "support/synthetic_camera.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Sidereal hours per solar hour.
constexpr double kSiderealRate = 1.0027378030920162232;

// A calibrated order-1 camera of 1.5 arc minutes per pixel whose plate
// centre (192, 144) looks at (raHours, deDeg); the plate constants are set
// directly: xi = s dx, eta = s dy.
class PixelToSkyTest : public PalFrameTest {
 protected:
  void SetUp() override {
    PalFrameTest::SetUp();
    record = NewClearedPlate();
    PointAt(10.0, 45.0);
  }

  void PointAt(double raHours, double deDeg) {
    camera.raHours = raHours;
    camera.deDeg = deDeg;
    camera.scaleDeg = 1.5 / 60.0;
    SetSyntheticCamera(record.get(), camera);
  }

  // Position of a pixel from the textbook gnomonic projection: RA hours, Dec degrees.
  void Expected(double x, double y, double* raHours, double* deDeg) const {
    const textbook::SkyPosition sky = CameraPixelToSky(camera, x, y);
    *raHours = sky.ra * 12.0 / kPi;
    *deDeg = sky.de * 180.0 / kPi;
  }

  void Convert(float x, float y, float* ra, float* de) const {
    ComputeRaDe(record.get(), x, y, ra, de, 0.0F, 0.0F, 0.0F, 0.0F);
  }

  void SetReference(int year, int month, int day, int hour, int minute, int second) {
    ReferenceDate = {year, month, day};
    ReferenceTime = {hour, minute, second};
  }
  void SetObservation(int year, int month, int day, int hour, int minute, float second) {
    ObservationDate = {day, month, year};
    ObservationTime = {hour, minute, second};
  }

  PlatePtr record;
  CameraGeometry camera;
};

// Wraps hours into [0, 24).
double Wrap(double hours) { return hours - 24.0 * std::floor(hours / 24.0); }

TEST_F(PixelToSkyTest, GuidedGivesThePlatePositionAndLeavesTheOffset) {
  OperationMode = 1;
  SiderealOffset = 123.0;
  SetReference(2020, 3, 15, 6, 0, 0);
  SetObservation(2020, 3, 16, 0, 0, 0.0F);
  for (const auto& [x, y] : {std::pair{0.0F, 0.0F}, {383.0F, 287.0F}, {192.0F, 144.0F}, {17.5F, 250.25F}}) {
    float ra = 0, de = 0;
    Convert(x, y, &ra, &de);
    double raExpected = 0, deExpected = 0;
    Expected(x, y, &raExpected, &deExpected);
    EXPECT_NEAR(ra, raExpected, 2e-6) << x << ',' << y;  // 0.03 arc seconds of RA
    EXPECT_NEAR(de, deExpected, 1e-5) << x << ',' << y;
  }
  EXPECT_EQ(SiderealOffset, 123.0);
}

TEST_F(PixelToSkyTest, OffsetsAreSubtracted) {
  OperationMode = 1;
  float ra = 0, de = 0;
  ComputeRaDe(record.get(), 200.0F, 150.0F, &ra, &de, 8.0F, 6.0F, 30.0F, 90.0F);
  // (200, 150) minus the pixel offsets is the plate centre; 30' of RA is 1/30 h.
  EXPECT_NEAR(ra, 10.0 - 30.0 / 900.0, 2e-6);
  EXPECT_NEAR(de, 45.0 - 1.5, 1e-5);
}

// The plate centre (RA 10 h, Dec 45) of an unguided camera carried from the
// reference to the observation instant.  Hand values: one UT hour is
// 1.0027378030920162 sidereal hours, so six hours back are -6.0164268 and a
// day on is 24.0657073.
struct TransferCase {
  const char* name;
  Instant reference;  // whole seconds
  Instant observation;
  double offset;  // SiderealOffset, hours
  double offsetTolerance;
  double raTolerance;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class SiderealTransfer : public PixelToSkyTest, public testing::WithParamInterface<TransferCase> {};

TEST_P(SiderealTransfer, MovesTheRightAscensionByTheSiderealOffset) {
  const TransferCase& c = GetParam();
  OperationMode = 0;
  SetReference(c.reference.Year, c.reference.Month, c.reference.Day, c.reference.Hour, c.reference.Minute,
               static_cast<int>(c.reference.Second));
  SetObservation(c.observation.Year, c.observation.Month, c.observation.Day, c.observation.Hour,
                 c.observation.Minute, static_cast<float>(c.observation.Second));
  float ra = 0, de = 0;
  Convert(192.0F, 144.0F, &ra, &de);
  EXPECT_NEAR(SiderealOffset, c.offset, c.offsetTolerance);
  EXPECT_NEAR(ra, Wrap(10.0 + c.offset), c.raTolerance);
  EXPECT_NEAR(de, 45.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, SiderealTransfer,
    testing::Values(
        // The tool's set-up: 0h UT of the reference date.
        TransferCase{"ToolSetUpWithSixOClockReference",
                     {2020, 3, 15, 6, 0, 0},
                     {2020, 3, 15, 0, 0, 0},
                     -6.0164268,
                     1e-7,
                     2e-6},
        // No time between the two: the position is only wrapped.
        TransferCase{
            "SameInstantOnlyWraps", {2020, 3, 15, 21, 30, 15}, {2020, 3, 15, 21, 30, 15}, 0.0, 0.0, 2e-6},
        TransferCase{"NextDayAddsADayOfSiderealTime",
                     {2019, 12, 31, 22, 0, 0},
                     {2020, 1, 1, 22, 0, 0},
                     24.0 * kSiderealRate,
                     1e-9,
                     3e-6}),
    CaseName());

struct WrapCase {
  double centreHours;
  double sidereal;  // wanted sidereal offset, hours
  friend std::ostream& operator<<(std::ostream& out, const WrapCase& c) {
    return out << c.centreHours << " h shifted by " << c.sidereal << " h";
  }
};

class RightAscensionWrap : public PixelToSkyTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(RightAscensionWrap, StaysInTheDay) {
  const WrapCase& c = GetParam();
  PointAt(c.centreHours, 20.0);
  OperationMode = 0;
  SetReference(2021, 6, 10, 12, 0, 0);
  // The solar time that makes the wanted sidereal offset, in seconds.
  const double seconds = c.sidereal / kSiderealRate * 3600.0;
  SetObservation(2021, 6, 10, 12, 0, static_cast<float>(seconds));
  float ra = 0, de = 0;
  Convert(192.0F, 144.0F, &ra, &de);
  EXPECT_NEAR(SiderealOffset, c.sidereal, 1e-5);
  EXPECT_NEAR(ra, Wrap(c.centreHours + c.sidereal), 1e-5);
  EXPECT_GE(ra, 0.0F);
  EXPECT_LT(ra, 24.0F);
}

INSTANTIATE_TEST_SUITE_P(Cases, RightAscensionWrap,
                         testing::Values(WrapCase{23.5, 1.0}, WrapCase{0.2, -1.0}, WrapCase{12.0, -36.0}),
                         PrintedName());

TEST_F(PixelToSkyTest, DriftWithoutAnglesOrRateIsUnguided) {
  SetReference(2020, 3, 15, 6, 0, 0);
  SetObservation(2020, 3, 15, 23, 10, 5.5F);
  for (const auto& [x, y] : {std::pair{0.0F, 0.0F}, {300.0F, 20.0F}, {192.0F, 144.0F}}) {
    float raU = 0, deU = 0, raD = 0, deD = 0;
    OperationMode = 0;
    Convert(x, y, &raU, &deU);
    OperationMode = 2;
    Convert(x, y, &raD, &deD);
    EXPECT_NEAR(raD, raU, 1e-5);
    EXPECT_NEAR(deD, deU, 1e-4);
  }
}

TEST_F(PixelToSkyTest, DriftAboutThePoleSlowsTheSidereal) {
  // With b = 0 the drift frame shares the celestial pole: the camera falls
  // behind the sky by c / 15.042 of the sidereal offset, whatever a is.
  OperationMode = 2;
  DriftCorrection[0] = 37.0F;
  DriftCorrection[1] = 0.0F;
  DriftCorrection[2] = 5.0F;
  SetReference(2020, 3, 15, 1, 0, 0);
  SetObservation(2020, 3, 15, 3, 30, 0.0F);
  float ra = 0, de = 0;
  Convert(192.0F, 144.0F, &ra, &de);
  const double s = 2.5 * kSiderealRate;
  EXPECT_NEAR(SiderealOffset, s, 1e-9);
  EXPECT_NEAR(ra, Wrap(10.0 + s - 5.0 * s / 15.042), 2e-5);
  EXPECT_NEAR(de, 45.0, 1e-4);
}

TEST_F(PixelToSkyTest, DriftFramePoleOnlyTurnsWithTheSky) {
  // With a = 0 and b = 90 the drift frame's pole is RA 12 h, Dec 0: a star
  // there keeps its place in the frame, whatever the rate.
  PointAt(12.0, 0.0);
  DriftCorrection[0] = 0.0F;
  DriftCorrection[1] = 90.0F;
  DriftCorrection[2] = 11.0F;
  SetReference(2020, 3, 15, 1, 0, 0);
  SetObservation(2020, 3, 15, 2, 0, 0.0F);
  for (int mode : {2, NotSet}) {
    OperationMode = mode;
    float ra = 0, de = 0;
    Convert(192.0F, 144.0F, &ra, &de);
    EXPECT_NEAR(ra, 12.0 + kSiderealRate, 2e-5) << mode;
    EXPECT_NEAR(de, 0.0, 1e-4) << mode;
  }
}

TEST_F(PixelToSkyTest, NotSetModeIsTreatedAsDrifting) {
  DriftCorrection[0] = 120.0F;
  DriftCorrection[1] = 35.0F;
  DriftCorrection[2] = 8.0F;
  SetReference(2020, 3, 15, 1, 0, 0);
  SetObservation(2020, 3, 16, 4, 0, 0.0F);
  float raDrift = 0, deDrift = 0, raNotSet = 0, deNotSet = 0;
  OperationMode = 2;
  Convert(40.0F, 250.0F, &raDrift, &deDrift);
  OperationMode = NotSet;
  Convert(40.0F, 250.0F, &raNotSet, &deNotSet);
  EXPECT_EQ(raDrift, raNotSet);
  EXPECT_EQ(deDrift, deNotSet);
}

TEST(RotateDriftFrame, TurnAboutThePoleAddsTheAngle) {
  float ra = 0, de = 0;
  RotateDriftFrame(5.3F, 41.2F, 90.0F, 0.0F, 0, &ra, &de);
  EXPECT_NEAR(ra, 11.3, 1e-5);
  EXPECT_NEAR(de, 41.2, 1e-4);
}

TEST(RotateDriftFrame, IntoAndOutReturnsTheInput) {
  for (const auto& [ra0, de0] : {std::pair{5.3F, 41.2F}, {23.9F, -70.0F}, {0.1F, 5.0F}}) {
    float ra = ra0, de = de0;
    RotateDriftFrame(ra, de, 30.0F, 20.0F, 0, &ra, &de);
    RotateDriftFrame(ra, de, 30.0F, 20.0F, 1, &ra, &de);
    EXPECT_NEAR(std::remainder(ra - ra0, 24.0), 0.0, 2e-5);
    EXPECT_NEAR(de, de0, 1e-4);
  }
}

}  // namespace
