#include "calibration/meteor_path/path_alt_az.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>
#include <string>

#include "common/globals.h"
#include "support/case_name.h"
#include "support/meteor_tracks.h"
#include "support/plate_support.h"
#include "support/textbook_astronomy.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Sidereal hours per UT hour of the path's local sidereal time.
constexpr double kSiderealRate = 1.0027379096816837;

// Difference of two azimuths, degrees, within (-180, 180].
double AzimuthDifference(double a, double b) { return std::remainder(a - b, 360.0); }

// Horizontal position with the azimuth from the south through the west.
struct FromSouth {
  double azimuth, altitude;
};

FromSouth Horizon(double lstDeg, const Vector3& v, double latDeg) {
  double ra = 0.0, de = 0.0;
  RaDeOf(v, &ra, &de);
  const textbook::Horizontal h = textbook::ToHorizontal(lstDeg, ra, de, latDeg);
  return {std::fmod(h.azimuth + 180.0, 360.0), h.altitude};
}

// The direction seen at altitude and azimuth (from the south through the
// west): the spherical triangle of pole, zenith and star solved for hour
// angle and declination, sin d = sin phi sin h - cos phi cos h cos A and
// tan H = sin A cos h / (cos A cos h sin phi + sin h cos phi).
Vector3 FromHorizon(double lstDeg, double azDeg, double altDeg, double latDeg) {
  const double a = azDeg * kDeg, h = altDeg * kDeg, phi = latDeg * kDeg;
  const double de = std::asin(std::sin(phi) * std::sin(h) - std::cos(phi) * std::cos(h) * std::cos(a));
  const double ha = std::atan2(std::sin(a) * std::cos(h),
                               std::cos(a) * std::cos(h) * std::sin(phi) + std::sin(h) * std::cos(phi));
  return UnitVectorOf(lstDeg * kDeg - ha, de);
}

class PathAltAz : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedSettings();
    ObservationTime = {21, 30, 15.5F};
    plate_->SiderealTime0h = 7.25F;
  }
  void TearDown() override { ResetSharedSettings(); }

  // The local sidereal time the routine is meant to use, degrees.
  double LstDeg() const {
    const double ut = ObservationTime.Hour + ObservationTime.Minute / 60.0 + ObservationTime.Second / 3600.0;
    return (ut * kSiderealRate + plate_->SiderealTime0h) * 15.0;
  }

  // A track whose mean path runs from `first` to `last` (n points).
  static MeteorTrack Track(const Vector3& first, const Vector3& last, int n = 10) {
    MeteorTrack t = BlankTrack(n);
    double ra = 0.0, de = 0.0;
    RaDeOf(first, &ra, &de);
    t.MeanRa[0] = static_cast<float>(ra);
    t.MeanDe[0] = static_cast<float>(de);
    RaDeOf(last, &ra, &de);
    t.MeanRa[n - 1] = static_cast<float>(ra);
    t.MeanDe[n - 1] = static_cast<float>(de);
    return t;
  }

  PlatePtr plate_ = NewClearedPlate();
};

void ExpectHorizon(float altitude, float azimuth, FromSouth expected, const char* what) {
  EXPECT_NEAR(altitude, expected.altitude, 1e-3) << what;
  if (expected.altitude < 89.99) {  // at the zenith every azimuth is right
    EXPECT_NEAR(AzimuthDifference(azimuth, expected.azimuth), 0.0, 1e-3) << what;
  }
  EXPECT_GE(azimuth, 0.0F) << what;
  EXPECT_LT(azimuth, 360.0F) << what;
}

struct TopCase {
  std::string name;
  double latitudeDeg;
  double firstAz, firstAlt, lastAz, lastAlt;  // degrees, azimuth from the south through the west
};
void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

class PathTops : public PathAltAz, public testing::WithParamInterface<TopCase> {};

// Oracles: the circle's top lies 90 deg - |altitude of its pole| high, on
// the pole's vertical, beyond the zenith when the pole is above the horizon;
// the path's top is the highest of the arc sampled every 1e-4 deg; all
// horizontal coordinates by the textbook formulas.
TEST_P(PathTops, MatchTheCirclesPoleAndTheSampledArc) {
  const TopCase& c = GetParam();
  plate_->Latitude = static_cast<float>(c.latitudeDeg);
  const double lst = LstDeg();
  MeteorTrack t = Track(FromHorizon(lst, c.firstAz, c.firstAlt, c.latitudeDeg),
                        FromHorizon(lst, c.lastAz, c.lastAlt, c.latitudeDeg));
  ComputePathAltAz(plate_.get(), &t);
  const Vector3 u0 = MeanPoint(t, 0), u1 = MeanPoint(t, t.NumOfPoints - 1);

  const FromSouth pole = Horizon(lst, Normalised(CrossOf(u0, u1)), c.latitudeDeg);
  const FromSouth circleTop = {pole.altitude >= 0.0 ? pole.azimuth + 180.0 : pole.azimuth,
                               90.0 - std::fabs(pole.altitude)};
  ExpectHorizon(t.CircleTopAlt, t.CircleTopAz, circleTop, "circle");

  const double arc = AngleDeg(u0, u1);
  const auto samples = static_cast<int>(std::ceil(arc / 1e-4));
  FromSouth pathTop = Horizon(lst, u0, c.latitudeDeg);
  for (int k = 1; k <= samples; ++k) {
    // Along the great circle from u0 to u1.
    const double f = arc * k / samples * kDeg, s = std::sin(arc * kDeg);
    const double a = std::sin(arc * kDeg - f) / s, b = std::sin(f) / s;
    const Vector3 v = {a * u0[0] + b * u1[0], a * u0[1] + b * u1[1], a * u0[2] + b * u1[2]};
    const FromSouth h = Horizon(lst, v, c.latitudeDeg);
    if (h.altitude > pathTop.altitude) pathTop = h;
  }
  ExpectHorizon(t.PathTopAlt, t.PathTopAz, pathTop, "path");
  EXPECT_LE(t.PathTopAlt, t.CircleTopAlt + 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathTops,
                         testing::Values(TopCase{"ArcPassesBelowTheCircleTop", 50.0, 60.0, 30.0, 300.0, 30.0},
                                         TopCase{"RisingAtTheLastPoint", 50.0, 100.0, 10.0, 150.0, 40.0},
                                         TopCase{"FallingFromTheFirstPoint", 50.0, 200.0, 45.0, 240.0, 20.0},
                                         TopCase{"ThroughTheZenith", 50.0, 30.0, 60.0, 210.0, 60.0},
                                         TopCase{"CircleTopDueSouth", 50.0, 40.0, 20.0, 320.0, 20.0},
                                         TopCase{"CircleTopDueNorth", 50.0, 140.0, 20.0, 220.0, 20.0},
                                         TopCase{"PoleBelowTheHorizon", 50.0, 320.0, 20.0, 40.0, 20.0},
                                         TopCase{"SouthernSiteLowArc", -33.0, 250.0, 5.0, 200.0, 25.0},
                                         TopCase{"NearTheEquator", 10.0, 170.0, 35.0, 120.0, 50.0}),
                         CaseName());

TEST_F(PathAltAz, EqualFirstAndLastPointsGiveThePointAndTheEquatorsTop) {
  // The equator's highest point at latitude 50: on the meridian, due south,
  // 90 - 50 = 40 deg high.
  plate_->Latitude = 50.0F;
  const double lst = LstDeg();
  const Vector3 point = UnitVectorOf(3.0 * std::numbers::pi / 12.0, 40.0 * kDeg);
  MeteorTrack t = Track(point, point);
  ComputePathAltAz(plate_.get(), &t);
  ExpectHorizon(t.PathTopAlt, t.PathTopAz, Horizon(lst, point, 50.0), "path");
  ExpectHorizon(t.CircleTopAlt, t.CircleTopAz, {0.0, 40.0}, "circle");
  // One point alone is the same case.
  MeteorTrack single = Track(point, point, 1);
  ComputePathAltAz(plate_.get(), &single);
  EXPECT_EQ(single.PathTopAlt, t.PathTopAlt);
  EXPECT_EQ(single.CircleTopAz, t.CircleTopAz);
}

TEST_F(PathAltAz, PoleAtTheZenithGivesTheFirstPointForBothTops) {
  // At a celestial pole a path along the equator runs on the horizon.
  for (const float latitude : {90.0F, -90.0F}) {
    plate_->Latitude = latitude;
    const double lst = LstDeg();
    const Vector3 first = UnitVectorOf(1.0, 0.0), last = UnitVectorOf(1.3, 0.0);
    MeteorTrack t = Track(first, last);
    ComputePathAltAz(plate_.get(), &t);
    const FromSouth expected = Horizon(lst, first, latitude);
    ExpectHorizon(t.PathTopAlt, t.PathTopAz, expected, "path");
    ExpectHorizon(t.CircleTopAlt, t.CircleTopAz, expected, "circle");
  }
}

TEST_F(PathAltAz, AzimuthJustBelow360IsStoredAsZero) {
  // A single point one float step east of the meridian at 0h UT: hour
  // angle -2^-21 h, azimuth about -2e-5 deg, i.e. 360 - 2e-5, which float32
  // rounds to 360.0 (its spacing there is 3e-5).
  ObservationTime = {0, 0, 0.0F};
  plate_->Latitude = 50.0F;
  plate_->SiderealTime0h = 6.0F;
  MeteorTrack t = BlankTrack(1);
  t.MeanRa[0] = std::nextafter(6.0F, 7.0F);
  t.MeanDe[0] = 0.0F;
  ComputePathAltAz(plate_.get(), &t);
  EXPECT_EQ(t.PathTopAz, 0.0F);
  EXPECT_NEAR(t.PathTopAlt, 40.0F, 1e-4);
}

TEST_F(PathAltAz, PointCountOutsideTheRecordChangesNothing) {
  plate_->Latitude = 50.0F;
  for (int n : {0, -5, MaxMeteorPoints + 1}) {
    MeteorTrack t = Track(UnitVectorOf(1.0, 0.2), UnitVectorOf(1.2, 0.3));
    t.NumOfPoints = n;
    const MeteorTrack before = t;
    ComputePathAltAz(plate_.get(), &t);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << n;
  }
}

}  // namespace
