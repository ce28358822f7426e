// Values that the settings hold and the modules pass around: dates, times
// of day and instants (all UT), the marker of an integer that nobody has
// set, and the size of the shared character buffers.  Nothing here is a
// setting: a module that includes only this header reads no setting.
#pragma once

#include <cstddef>
#include <cstdint>

// Marker of an integer setting that nobody has set.
inline constexpr std::int32_t NotSet = -999;

// Size of every shared character buffer, terminating zero included.
inline constexpr std::size_t TextBufferSize = 256;

// Calendar date, day first (the order of ObservationDate).
struct DayMonthYear {
  std::int32_t Day;
  std::int32_t Month;
  std::int32_t Year;
};

// Calendar date, year first (the order of ReferenceDate).
struct YearMonthDay {
  std::int32_t Year;
  std::int32_t Month;
  std::int32_t Day;
};

// UT time of day with a fractional second.
struct TimeOfDay {
  std::int32_t Hour;
  std::int32_t Minute;
  float Second;
};

// UT time of day in whole seconds.
struct WholeTimeOfDay {
  std::int32_t Hour;
  std::int32_t Minute;
  std::int32_t Second;
};

// UT time of day in whole minutes.
struct HourMinute {
  std::int32_t Hour;
  std::int32_t Minute;
};

// One UT instant: a date and a time of day, whichever of the forms above
// it was given in.
struct Instant {
  std::int32_t Year, Month, Day;
  std::int32_t Hour, Minute;
  double Second;

  bool operator==(const Instant&) const = default;
};
