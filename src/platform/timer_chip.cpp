/*
 * Serves channel 0 of the interval timer and the BIOS tick word from the monotonic clock; when a
 * TimerChipProvider is installed, each call goes to it instead. TimerChipInterrupts(0) freezes one
 * sample in gChip, so later count bytes and ticks agree. Reads of port 40h alternate low and high
 * byte through a flip-flop that a write to 43h resets.
 */
#include "platform/timer_chip.h"

#include <ctime>

namespace {

const TimerChipProvider* gProvider = nullptr;

struct RealTimerChip {
  bool held = false;          // interrupts disabled: `sample` stands
  TimerChipReading sample{};  // the reading held
  bool highByteNext = false;  // port 40h's byte flip-flop
};

RealTimerChip gChip;

TimerChipReading CurrentReading() {
  return gChip.held ? gChip.sample : TimerChipReadingAt(MonotonicTimerClocks());
}

}  // namespace

TimerChipReading TimerChipReadingAt(std::uint64_t clocks) {
  // For clocks 65537, before is 65536, so ticks are 1 and the count is FFFFh. The reader's (1 + 1)
  // * 65536 - 65535 gives 65537 back.
  const std::uint64_t before = clocks - 1;
  const int count = 0xFFFF - static_cast<int>(before & 0xFFFF);
  return {static_cast<int>((before >> 16) & 0xFFFF), count >> 8, count & 0xFF};
}

std::uint64_t MonotonicTimerClocks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // tv_nsec * 1,193,180 stays below 1.2e15: exact in 64 bits.
  return static_cast<std::uint64_t>(now.tv_sec) * TimerClocksPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec) * TimerClocksPerSecond / 1000000000u;
}

int TimerChipRead(int port) {
  if (gProvider != nullptr) return gProvider->read(port);
  // Ports 41h to 43h read FFh and leave the flip-flop as it is.
  if (port != 0x40) return 0xFF;
  const TimerChipReading reading = CurrentReading();
  const bool high = gChip.highByteNext;
  gChip.highByteNext = !high;
  return high ? reading.high : reading.low;
}

void TimerChipWrite(int port, int value) {
  if (gProvider != nullptr) {
    gProvider->write(port, value);
    return;
  }
  if (port == 0x43) gChip.highByteNext = false;
}

int TimerChipTicks() {
  if (gProvider != nullptr) return gProvider->ticks();
  return CurrentReading().ticks;
}

void TimerChipInterrupts(int enabled) {
  if (gProvider != nullptr) {
    gProvider->interrupts(enabled);
    return;
  }
  // The sample is taken only when interrupts are disabled, so a second disable takes a fresh one.
  gChip.held = enabled == 0;
  if (gChip.held) gChip.sample = TimerChipReadingAt(MonotonicTimerClocks());
}

void SetTimerChipProvider(const TimerChipProvider* provider) { gProvider = provider; }
