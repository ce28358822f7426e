// Elapsed time to one clock of the PC's interval timer (1,193,180 clocks per
// second) instead of the BIOS tick of about 55 ms, for a caller that asks at
// a steady rhythm (about 33.5 ms at first).
//
// One reading of the timer chip (platform/timer_chip.h) gives the clock
// counter value V = ((T + 1) mod 65536) 65536 - 256 H - L, unsigned 32 bits,
// from the BIOS tick word T and the bytes H, L of channel 0's count; V grows
// by one per clock, wraps every 65536 ticks (about an hour) and jumps back
// when the BIOS restarts its tick count at midnight.  Readings at the moment
// of a reload (H = FFh) are repaired with the running mean of the call
// interval, unless the chip is read as one sample and cannot race there
// (TimerChipReadsAtomically).
#pragma once

#include <cstdint>

// Seconds per clock of the timer chip: 1/1,193,180.
inline constexpr double SecondsPerTimerClock = 8.380965151946898e-07;

// The running mean interval after (re)initialisation, clocks (about 33.5 ms).
inline constexpr std::int32_t InitialMeanInterval = 40000;

// restart: non-zero starts again (as the first call does): the chip's
// channel 0 is set to mode 2 with the full count and the total restarts at 0;
// totalSeconds: out, seconds since the (re)start; intervalSeconds: out,
// seconds since the previous call.  Not re-entrant.
void ReadPrecisionTimer(int restart, double* totalSeconds, double* intervalSeconds);

// The module's state, kept between calls.
struct PrecisionTimerState {
  int initialised;            // 0 until the first call
  std::uint32_t previous;     // V of the previous call
  std::uint32_t start;        // V at which the total started; 0 after a wrap
  std::int32_t meanInterval;  // M, clocks
  double accumulatedSeconds;  // seconds carried over the wraps of V
};

// The state itself (tests read it and may put a mean interval in place).
PrecisionTimerState* PrecisionTimerModule();

// Back to the program-start state: the next call initialises.
void ResetPrecisionTimer();
