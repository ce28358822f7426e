// How well a meteor radiant can be observed from each latitude during a
// period of the year.
#pragma once

// Latitudes of the result: +90 down to -90 in whole degrees.
inline constexpr int VisibilityLatitudes = 181;

// longitudeFrom, longitudeTo: solar longitudes bounding the period, degrees
//   (reduced into [0, 360); longitudeTo below longitudeFrom runs over 0);
// radiantRa, radiantDe: the radiant, degrees, fixed during the period;
// velocity: of the meteors, km/s, at least sqrt(125);
// visibility: out, VisibilityLatitudes values, element k for the latitude
//   90 - k: the mean over the dark hours of the period (the Sun more than 10
//   degrees below the horizon) of the sine of the radiant's altitude after
//   zenith attraction, with the Earth's curvature within 10 degrees of the
//   horizon, 0 below it; a mean below 0.01 is 0, and so is every element for
//   longitudes that are not finite.
void ComputeRadiantVisibility(float longitudeFrom, float longitudeTo, float radiantRa, float radiantDe,
                              float velocity, float* visibility);
