// Units of angle and time shared by every subsystem.
//
// Angles are radians inside computations; right ascension is given in hours
// and declination in degrees at most interfaces.
#pragma once

#include <numbers>

inline constexpr double Pi = std::numbers::pi;
inline constexpr double TwoPi = 2.0 * std::numbers::pi;

inline constexpr double RadiansPerDegree = Pi / 180.0;
inline constexpr double DegreesPerRadian = 180.0 / Pi;
inline constexpr double RadiansPerHour = Pi / 12.0;  // hours of right ascension
inline constexpr double HoursPerRadian = 12.0 / Pi;
inline constexpr double DegreesPerHour = 15.0;

// Sidereal time gained on UT per unit of UT: one UT day is 1 + SiderealExcess
// sidereal days.
inline constexpr double SiderealExcess = 0.0027378030920162232;

// Sidereal hours per UT hour by which the meteor path, radiant and shower
// routines advance the local sidereal time from SiderealTime0h: a rate of
// their own, a little above 1 + SiderealExcess.
inline constexpr double LocalSiderealRate = 1.0027379096816837;
