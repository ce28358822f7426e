// One meteor shower active on the date in use, as the shower list reader
// keeps it and the shower assignment and the sky charts read it.
//
// The caller owns an array of MaxShowerEntries records and a count; the
// reader fills entries 0 to count - 1 and never touches the others.
#pragma once

#include <cstdint>
#include <type_traits>

// Room for active showers in the caller's array.
inline constexpr std::int32_t MaxShowerEntries = 24;

struct ShowerEntry {
  char Code[4];                  // exactly three characters and a zero
  char Name[256];                // at most 19 characters are kept
  float RadiantRa;               // radiant on the date used, radians [0, 2 pi)
  float RadiantDe;               // radians [-pi/2, pi/2]
  std::int32_t RadiantDiameter;  // apparent diameter of the radiant area, degrees, 0 to 20
  std::int32_t Velocity;         // km/s, 12 to 72
  std::int32_t VelocityRange;    // half-width of a velocity interval, km/s; 0 as read
  float PopulationIndex;         // 1.5 to 4.0
  float RiseTime;                // radiant rise, hours UT [0, 24); 0 when circumpolar
  float SetTime;                 // radiant set, hours UT [0, 24); exactly 24 when circumpolar
  float CulminationTime;         // upper culmination, hours UT [0, 24)
  float CulminationAltitude;     // corrected for zenith attraction, degrees
};

static_assert(std::is_trivially_copyable_v<ShowerEntry>);
static_assert(std::is_standard_layout_v<ShowerEntry>);
