#include "station/precision_timer.h"

#include <cstdlib>

#include "platform/ports.h"
#include "platform/timer_chip.h"

namespace {

// Counts of one tick: the chip reloads at 65536.
constexpr std::int64_t kTick = 65536;

PrecisionTimerState gState{};

// One reading of the counter: the count's low and high byte from port 40h
// and the tick word, with interrupts disabled so that all three belong to
// one moment as far as the chip allows.  `high` receives H.
std::uint32_t ReadCounter(int* high) {
  DisableInterrupts();
  const int low = PortIn(TimerChannel0Port);
  *high = PortIn(TimerChannel0Port);
  const int ticks = BiosWord(BiosTickWord);
  EnableInterrupts();
  const auto tickPart = static_cast<std::uint32_t>((ticks + 1) & 0xFFFF) << 16;
  return tickPart - static_cast<std::uint32_t>(*high * 256 + low);
}

void Initialise() {
  DisableInterrupts();
  PortOut(TimerModePort, 0x34);  // channel 0, low then high byte, mode 2, binary
  PortOut(TimerChannel0Port, 0x00);
  PortOut(TimerChannel0Port, 0x00);  // reload 65536: the BIOS's 18.2 Hz
  EnableInterrupts();
  int high = 0;
  (void)ReadCounter(&high);
  const std::uint32_t value = ReadCounter(&high);
  gState.previous = value;
  gState.start = value;
  gState.meanInterval = InitialMeanInterval;
  gState.accumulatedSeconds = 0.0;
  gState.initialised = 1;
}

}  // namespace

void ReadPrecisionTimer(int restart, double* totalSeconds, double* intervalSeconds) {
  if (gState.initialised == 0 || restart != 0) Initialise();

  int high = 0;
  std::uint32_t value = ReadCounter(&high);
  auto diff = static_cast<std::int32_t>(value - gState.previous);
  // 64-bit: twice or five times a long mean interval exceeds 32 bits.
  const std::int64_t mean = gState.meanInterval;

  // A chip read as one sample never races at its reload: there the repair
  // could only harm, taking a late call for a reading one tick too far.
  if (high == 0xFF && TimerChipReadsAtomically() == 0) {
    // The count has just been reloaded; the tick word may not agree yet.
    if (diff > kTick) {
      // Reload race: the reading may be one tick too far.
      const std::int64_t early = diff - kTick;
      const double miss = static_cast<double>(std::llabs(early - mean));
      if (miss < 0.5 * static_cast<double>(std::llabs(diff - mean)) &&
          miss < 0.5 * static_cast<double>(std::llabs(diff - 2 * mean))) {
        diff = static_cast<std::int32_t>(early);
        value -= static_cast<std::uint32_t>(kTick);
      }
    }
    if (diff < 0 && diff > -kTick) {
      // Missed tick: the reload's tick has not been counted yet.
      diff += static_cast<std::int32_t>(kTick);
      value += static_cast<std::uint32_t>(kTick);
    }
  }

  // The running mean follows ordinary intervals only, not pauses.  In 64
  // bits: 99 M overflows 32 bits once M passes 21.7 million clocks.
  if (diff > 0 && diff < 5 * mean) {
    gState.meanInterval = static_cast<std::int32_t>((diff + 99 * mean) / 100);
  }

  const double k = SecondsPerTimerClock;
  if (value >= gState.previous) {
    *intervalSeconds = static_cast<double>(value - gState.previous) * k;
    *totalSeconds = static_cast<double>(value - gState.start) * k + gState.accumulatedSeconds;
  } else {
    // The counter has wrapped or the tick count restarted at midnight.
    gState.accumulatedSeconds += static_cast<double>(gState.previous - gState.start) * k;
    const auto meanNow = static_cast<std::uint32_t>(gState.meanInterval);
    if (value < meanNow) {
      // The total advances by exactly one mean interval.
      *intervalSeconds = static_cast<double>(meanNow) * k;
      gState.accumulatedSeconds += static_cast<double>(meanNow - value) * k;
    } else {
      *intervalSeconds = static_cast<double>(value) * k;
    }
    gState.start = 0;
    *totalSeconds = static_cast<double>(value) * k + gState.accumulatedSeconds;
  }
  gState.previous = value;
}

PrecisionTimerState* PrecisionTimerModule() { return &gState; }

void ResetPrecisionTimer() { gState = PrecisionTimerState{}; }
