#include "calibration/geometry/horizontal.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_name.h"

namespace {

TEST(ComputeAltAz, VenusAtWashington) {
  // Meeus example 13.b: hour angle 64.352133, declination -6.719892,
  // latitude 38.921389 give azimuth 68.0337 from the south (248.0337 from
  // the north) and altitude 15.1249 degrees.
  float azimuth = 0.0F, altitude = 0.0F;
  ComputeAltAz(0.0F, -6.719892F, static_cast<float>(64.352133 / 15.0), 38.921389F, &azimuth, &altitude);
  EXPECT_NEAR(azimuth, 248.0337, 2e-4);
  EXPECT_NEAR(altitude, 15.1249, 2e-4);
}

struct HorizonCase {
  const char* name;
  float ra, de, lst, latitude;
  double azimuth, altitude;
  friend std::ostream& operator<<(std::ostream& out, const HorizonCase& c) { return out << c.name; }
};

class ComputeAltAzCase : public testing::TestWithParam<HorizonCase> {};

TEST_P(ComputeAltAzCase, GivesTheExpectedDirection) {
  const HorizonCase& c = GetParam();
  float azimuth = -1.0F, altitude = -1.0F;
  ComputeAltAz(c.ra, c.de, c.lst, c.latitude, &azimuth, &altitude);
  EXPECT_NEAR(azimuth, c.azimuth, 1e-4) << c.name;
  EXPECT_NEAR(altitude, c.altitude, 1e-4) << c.name;
  EXPECT_GE(azimuth, 0.0F) << c.name;
  EXPECT_LT(azimuth, 360.0F) << c.name;
}

INSTANTIATE_TEST_SUITE_P(HandCases, ComputeAltAzCase,
                         testing::Values(
                             // On the meridian south of the zenith: altitude 90 - latitude + declination.
                             HorizonCase{"south transit", 5.0F, 10.0F, 5.0F, 50.0F, 180.0, 50.0},
                             // On the meridian north of the zenith: azimuth 0, never 360.
                             HorizonCase{"north transit", 5.0F, 70.0F, 5.0F, 50.0F, 0.0, 70.0},
                             // On the equator six hours before transit: rising in the east.
                             HorizonCase{"rising", 12.0F, 0.0F, 6.0F, 50.0F, 90.0, 0.0},
                             // Six hours after transit: setting in the west.
                             HorizonCase{"setting", 12.0F, 0.0F, 18.0F, -33.0F, 270.0, 0.0},
                             // At the pole of the Earth the altitude is the declination (the azimuth
                             // degenerates to the hour angle, 120 degrees, from the south).
                             HorizonCase{"north pole", 3.0F, 25.0F, 11.0F, 90.0F, 300.0, 25.0}),
                         PrintedName());

TEST(ComputeAltAz, CelestialPoleStandsAtTheLatitudeInTheNorth) {
  float azimuth = 0.0F, altitude = 0.0F;
  ComputeAltAz(7.0F, 90.0F, 13.0F, 51.5F, &azimuth, &altitude);
  EXPECT_NEAR(altitude, 51.5, 1e-4);
  EXPECT_TRUE(azimuth < 1e-3F || azimuth > 360.0F - 1e-3F) << azimuth;
}

}  // namespace
