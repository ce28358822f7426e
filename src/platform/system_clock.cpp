/*
 * Keeps a time of day for this process on top of the host's realtime clock. Every reading adds
 * gOffsetNanoseconds to CLOCK_REALTIME and turns the sum into local calendar time, and
 * ClockSetTime only changes that offset. Each public function hands the call to an installed
 * ClockProvider, when one is set, before it touches the offset.
 */
#include "platform/system_clock.h"

#include <cstdint>
#include <ctime>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

const ClockProvider* gProvider = nullptr;

// Added to the host's clock; set by ClockSetTime.
std::int64_t gOffsetNanoseconds = 0;

std::int64_t HostNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Local calendar time of the clock as this process sees it; `nanoseconds`
// receives the part of the second.
std::tm LocalNow(std::int64_t* nanoseconds) {
  const std::int64_t now = HostNanoseconds() + gOffsetNanoseconds;
  std::int64_t seconds = now / kNanosecondsPerSecond;
  // The % operator truncates toward zero, so a negative total gives a negative part. Borrowing one
  // second keeps part within 0 to 999,999,999: -1,500,000,000 ns becomes -2 s and 500,000,000 ns.
  std::int64_t part = now % kNanosecondsPerSecond;
  if (part < 0) {
    part += kNanosecondsPerSecond;
    --seconds;
  }
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&whole, &local);
  *nanoseconds = part;
  return local;
}

}  // namespace

void ClockGetTime(int* hour, int* minute, int* second, int* hundredths) {
  if (gProvider != nullptr) {
    gProvider->getTime(hour, minute, second, hundredths);
    return;
  }
  // Hundredths truncate: 123,456,789 ns gives 12.
  std::int64_t nanoseconds = 0;
  const std::tm local = LocalNow(&nanoseconds);
  *hour = local.tm_hour;
  *minute = local.tm_min;
  // A leap second (60) is shown as the second before it, as DOS knew none.
  *second = local.tm_sec > 59 ? 59 : local.tm_sec;
  *hundredths = static_cast<int>(nanoseconds / 10000000);
}

int ClockSetTime(int hour, int minute, int second, int hundredths) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundredths < 0 ||
      hundredths > 99) {
    return -1;
  }
  if (gProvider != nullptr) return gProvider->setTime(hour, minute, second, hundredths);
  std::int64_t nanoseconds = 0;
  // Starts from today's local date under the current offset, so only the time of day changes.
  // tm_isdst -1 lets mktime decide daylight saving for that day.
  std::tm local = LocalNow(&nanoseconds);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const std::time_t wanted = mktime(&local);
  if (wanted == static_cast<std::time_t>(-1)) return -1;
  // A target of 10:00:00 with hundredths 25 adds 250,000,000 ns. The offset is measured against a
  // fresh host reading, so later reads give the target plus the time elapsed since.
  const std::int64_t target =
      static_cast<std::int64_t>(wanted) * kNanosecondsPerSecond + std::int64_t{hundredths} * 10000000;
  gOffsetNanoseconds = target - HostNanoseconds();
  return 0;
}

void ClockGetDate(int* year, int* month, int* day) {
  if (gProvider != nullptr) {
    gProvider->getDate(year, month, day);
    return;
  }
  std::int64_t nanoseconds = 0;
  const std::tm local = LocalNow(&nanoseconds);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

void ResetClockOffset() { gOffsetNanoseconds = 0; }

void SetClockProvider(const ClockProvider* provider) { gProvider = provider; }
