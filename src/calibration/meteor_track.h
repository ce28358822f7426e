// One detected meteor: its measured points and what the path fit, the path
// altitude and the shower assignment derive from them.
//
// The record belongs to the caller, which passes it by address; no module
// allocates, copies or frees it.  Arrays are indexed from 0 by the point
// number, in the order of the points' times.
#pragma once

#include <cstdint>
#include <type_traits>

// Room for points in one MeteorTrack (12 s of PAL video).
inline constexpr std::int32_t MaxMeteorPoints = 301;

struct MeteorTrack {
  std::int32_t NumOfPoints;                // measured points, 0 to MaxMeteorPoints
  std::int32_t NumOfUsedPoints;            // points whose Excluded flag is 0
  float HeightOffset;                      // added to the shower assignment's height model, km
  float Time[MaxMeteorPoints];             // seconds within the minute, [0, 60); may wrap to 0
  float AngularVelocity;                   // along the path at the first point's time, degrees per second
  float Ra[MaxMeteorPoints];               // measured right ascension, hours
  float De[MaxMeteorPoints];               // measured declination, degrees
  float MeanRa[MaxMeteorPoints];           // position on the mean path, hours [0, 24)
  float MeanDe[MaxMeteorPoints];           // position on the mean path, degrees
  std::int32_t Excluded[MaxMeteorPoints];  // non-zero: not used for the mean path; 1 = removed outlier
  float RmsDeviation;                      // RMS distance of the used points from the mean path, degrees
  // Highest points, azimuths counted from the south through the west, [0, 360):
  float PathTopAlt;    // point of the observed arc nearest the zenith, degrees
  float CircleTopAlt;  // highest point of the path's whole great circle, degrees
  float PathTopAz;
  float CircleTopAz;
  char ShowerCode[4];             // three characters and a zero; "SPO" when no shower fits
  float ExpectedAngularVelocity;  // expected of the assigned shower, degrees per second
  float RadiantDistance;          // angle between the path and the shower's radiant, degrees
};

static_assert(std::is_trivially_copyable_v<MeteorTrack>);
static_assert(std::is_standard_layout_v<MeteorTrack>);
