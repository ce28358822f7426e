#include "calibration/meteor_path/path_alt_az.h"

#include <cmath>

#include "calibration/geometry/path_frame.h"
#include "common/globals.h"
#include "common/units.h"

namespace {

// A zenith closer than this (radians) to the circle's pole has no direction
// on the circle: every point of the circle lies on the horizon.
constexpr double kZenithAtPole = 1e-12;

// ra, de: radians; theta: local sidereal time, radians; phi: latitude,
// radians; altitude, azimuth: out, degrees, the azimuth from the south
// through the west in [0, 360).
void AltAzFromSouth(double ra, double de, double theta, double phi, float* altitude, float* azimuth) {
  const double h = theta - ra;
  const double s = std::cos(de) * std::cos(h) * std::cos(phi) + std::sin(de) * std::sin(phi);
  if (s >= 1.0 || s <= -1.0) {
    *altitude = s >= 1.0 ? 90.0F : -90.0F;
    *azimuth = 0.0F;
    return;
  }
  const double a = std::cos(de) * std::sin(h);  // towards the west
  const double b = std::cos(de) * std::cos(h) * std::sin(phi) - std::sin(de) * std::cos(phi);
  double az = std::atan2(a, b) * DegreesPerRadian;
  if (az < 0.0) az += 360.0;
  *altitude = static_cast<float>(std::atan2(s, std::hypot(a, b)) * DegreesPerRadian);
  const auto stored = static_cast<float>(az);
  *azimuth = stored >= 360.0F ? 0.0F : stored;
}

double FromZeroToTwoPi(double angle) { return angle < 0.0 ? angle + TwoPi : angle; }

}  // namespace

void ComputePathAltAz(const PlateSolution* plate, MeteorTrack* track) {
  const int n = track->NumOfPoints;
  if (n < 1 || n > MaxMeteorPoints) return;
  const double ut = ObservationTime.Hour + ObservationTime.Minute / 60.0 + ObservationTime.Second / 3600.0;
  const double theta = (ut * LocalSiderealRate + plate->SiderealTime0h) * RadiansPerHour;
  const double phi = plate->Latitude * RadiansPerDegree;

  const double ra0 = track->MeanRa[0] * RadiansPerHour, de0 = track->MeanDe[0] * RadiansPerDegree;
  const double ra1 = track->MeanRa[n - 1] * RadiansPerHour, de1 = track->MeanDe[n - 1] * RadiansPerDegree;
  PathFrame frame;
  // Equal first and last points give the fallback frame: the celestial
  // equator as the circle, and the point itself as the path's top.
  const bool ownCircle = SetPathFrameThrough(ra0, de0, ra1, de1, &frame) == 1;

  const double zenith[3] = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
  double z[3];
  ToPathFrame(&frame, zenith, z);
  if (std::hypot(z[0], z[1]) <= kZenithAtPole) {
    AltAzFromSouth(ra0, de0, theta, phi, &track->PathTopAlt, &track->PathTopAz);
    AltAzFromSouth(ra0, de0, theta, phi, &track->CircleTopAlt, &track->CircleTopAz);
    return;
  }
  double lz = 0.0;
  double unused = 0.0;
  PathFrameAngles(z, &lz, &unused);
  double raTop = 0.0;
  double deTop = 0.0;
  PathFrameToSky(&frame, lz, 0.0, &raTop, &deTop);
  AltAzFromSouth(raTop, deTop, theta, phi, &track->CircleTopAlt, &track->CircleTopAz);

  double raPath = ra0;
  double dePath = de0;
  if (ownCircle) {
    double l0 = 0.0;
    double l1 = 0.0;
    SkyToPathFrame(&frame, ra0, de0, &l0, &unused);
    SkyToPathFrame(&frame, ra1, de1, &l1, &unused);
    l0 = FromZeroToTwoPi(l0);
    l1 = FromZeroToTwoPi(l1);
    lz = FromZeroToTwoPi(lz);
    if (l1 < l0) l1 += TwoPi;
    if (lz < l0 && lz < l1) lz += TwoPi;
    if (lz >= l0 && lz <= l1) {
      raPath = raTop;
      dePath = deTop;
    } else if (std::fabs(std::remainder(lz - l0, TwoPi)) > std::fabs(std::remainder(lz - l1, TwoPi))) {
      raPath = ra1;
      dePath = de1;
    }
  }
  AltAzFromSouth(raPath, dePath, theta, phi, &track->PathTopAlt, &track->PathTopAz);
}
