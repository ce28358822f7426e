// The real timer chip: readings derived from the monotonic clock.
#include "platform/timer_chip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/ports.h"
#include "support/case_name.h"

namespace {

// The value a reader forms from a reading: ((T + 1) mod 65536) 65536 - 256 H - L.
std::uint32_t CounterValue(const TimerChipReading& r) {
  return (static_cast<std::uint32_t>((r.ticks + 1) & 0xFFFF) << 16) -
         static_cast<std::uint32_t>(r.high * 256 + r.low);
}

struct MappingCase {
  std::string name;
  std::uint64_t clocks;
  TimerChipReading reading;
  std::uint32_t value;  // c mod 2^32
};

class TimerMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(TimerMapping, GivesTheClockCountBackModulo2To32) {
  const MappingCase& c = GetParam();
  const TimerChipReading r = TimerChipReadingAt(c.clocks);
  EXPECT_EQ(r.ticks, c.reading.ticks);
  EXPECT_EQ(r.high, c.reading.high);
  EXPECT_EQ(r.low, c.reading.low);
  EXPECT_EQ(CounterValue(r), c.value);
}

// By hand, with n = c - 1: T = (n >> 16) & FFFFh, count = 65535 - (n & FFFFh).
// c = 1: n = 0, T = 0, count FFFFh; V = 65536 - 65535 = 1.
// c = 65,536: n = FFFFh, T = 0, count 0; V = 65536.
// c = 65,537: n = 10000h, T = 1, count FFFFh; V = 131072 - 65535 = 65537.
// c = 2^32 + 1: n = 2^32, T = 10000h & FFFFh = 0, count FFFFh; V = 1.
// c = 0: n = 2^64 - 1, T = FFFFh, count 0; V = (0 mod 65536) 65536 - 0 = 0.
INSTANTIATE_TEST_SUITE_P(Clocks, TimerMapping,
                         testing::Values(MappingCase{"One", 1, {0, 0xFF, 0xFF}, 1},
                                         MappingCase{"OneTick", 65536, {0, 0x00, 0x00}, 65536},
                                         MappingCase{"OneTickAndOne", 65537, {1, 0xFF, 0xFF}, 65537},
                                         MappingCase{"TwoTo32PlusOne", (1ull << 32) + 1, {0, 0xFF, 0xFF}, 1},
                                         MappingCase{"Zero", 0, {0xFFFF, 0x00, 0x00}, 0}),
                         CaseName());

TEST(RealTimerChip, AReadingWithInterruptsDisabledIsOneMomentOfTheMonotonicClock) {
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t before = MonotonicTimerClocks();
    DisableInterrupts();
    const int low = PortIn(TimerChannel0Port);
    const int high = PortIn(TimerChannel0Port);
    const int ticks = BiosWord(BiosTickWord);
    EnableInterrupts();
    const std::uint64_t after = MonotonicTimerClocks();
    const std::uint32_t value = CounterValue({ticks, high, low});
    // Modulo 2^32: value - before lies within [0, after - before].
    ASSERT_LE(static_cast<std::uint32_t>(value - static_cast<std::uint32_t>(before)), after - before);
  }
}

// The reading above is one sample, so the chip says its reads cannot race.
TEST(RealTimerChip, ReadsAtomically) { EXPECT_EQ(TimerChipReadsAtomically(), 1); }

TEST(RealTimerChip, AModeWriteStartsTheByteOrderWithTheLowByte) {
  DisableInterrupts();
  const int low = PortIn(TimerChannel0Port);
  PortOut(TimerModePort, 0x34);
  const int lowAgain = PortIn(TimerChannel0Port);
  const int high = PortIn(TimerChannel0Port);
  const int lowThird = PortIn(TimerChannel0Port);
  const int highAgain = PortIn(TimerChannel0Port);
  EnableInterrupts();
  // One sample is held while interrupts are disabled.
  EXPECT_EQ(lowAgain, low);
  EXPECT_EQ(lowThird, low);
  EXPECT_EQ(highAgain, high);
}

}  // namespace
