/*
 * Converts a right ascension and declination to azimuth and altitude for a given local sidereal
 * time and latitude, working from the hour angle.
 */
#include "calibration/geometry/horizontal.h"

#include <cmath>

#include "common/units.h"

void ComputeAltAz(float ra, float de, float lst, float latitude, float* azimuth, float* altitude) {
  const double delta = de * Pi / 180.0;
  const double phi = latitude * Pi / 180.0;
  const double hourAngle = (static_cast<double>(lst) - ra) * Pi / 12.0;

  // Azimuth from the south through the west, -pi to pi.
  const double fromSouth = std::atan2(std::sin(hourAngle),
                                      std::cos(hourAngle) * std::sin(phi) - std::tan(delta) * std::cos(phi));
  const double h = std::asin(std::sin(delta) * std::sin(phi) +
                             std::cos(delta) * std::cos(phi) * std::cos(hourAngle));

  *azimuth = static_cast<float>((fromSouth + Pi) * 180.0 / Pi);
  *altitude = static_cast<float>(h * 180.0 / Pi);
  // Adding pi turns the south-based angle into one from north. For example, a star on the meridian
  // south of the zenith (hour angle 0, declination below the latitude) gives atan2(0, positive) =
  // 0, so azimuth 180. The float cast may round onto an end, which the wraps fold back into [0,
  // 360).
  if (*azimuth < 0.0F) *azimuth += 360.0F;
  if (*azimuth >= 360.0F) *azimuth -= 360.0F;
}
