// Channel 0 of the PC's programmable interval timer and the BIOS tick count
// that advances at each of its reloads.
//
// The real chip is not programmed (a write to 43h only starts port 40h's
// byte order again with the low byte).  Its readings come from the
// monotonic clock: c = CLOCK_MONOTONIC in units of 1/1,193,180 s,
// T = ((c - 1) >> 16) & FFFFh is the tick word and the count read from port
// 40h is 65535 - ((c - 1) & FFFFh), low byte first, then high byte, as a
// chip in mode 2 with the full reload of 65536 counts down.  A reader that
// forms ((T + 1) mod 65536) 65536 - count gets back c mod 2^32.  While
// interrupts are disabled every read belongs to one clock sample.
//
// Implemented in ports.cpp beside the port dispatch, so that a reading costs
// little more than the clock itself.
#pragma once

#include <cstdint>

// Clocks of the timer chip per second.
inline constexpr std::uint64_t TimerClocksPerSecond = 1193180;

// One reading of the chip: ticks is the BIOS tick word (0 to FFFFh), high
// and low the bytes of channel 0's count.
struct TimerChipReading {
  int ticks;
  int high;
  int low;
};

// clocks: c, units of 1/1,193,180 s; returns the reading at that moment.
TimerChipReading TimerChipReadingAt(std::uint64_t clocks);

// The monotonic clock in units of 1/1,193,180 s (exact integer arithmetic).
std::uint64_t MonotonicTimerClocks();

// port: 40h to 43h.  Reads of 40h alternate low and high byte of the count
// (a write to 43h starts again with the low byte); the other ports read FFh.
int TimerChipRead(int port);

// port: 40h to 43h; value: byte.  The real chip ignores the value.
void TimerChipWrite(int port, int value);

// The BIOS tick word at 46Ch.
int TimerChipTicks();

// enabled: 0 holds one clock sample for the reads that follow, 1 lets the
// chip run again (the processor's interrupt flag, see platform/ports.h).
void TimerChipInterrupts(int enabled);

// 1 when the count and the tick word read with interrupts disabled always
// belong to one moment, so that they never disagree at a reload: so reads
// the chip here (one clock sample).  0 for a chip that counts on between the
// reads, as real hardware does, whose reading at a reload may race.
int TimerChipReadsAtomically();

// A replacement for the real chip (all five functions required).
struct TimerChipProvider {
  int (*read)(int port);
  void (*write)(int port, int value);
  int (*ticks)();
  void (*interrupts)(int enabled);
  int (*atomic)();  // as TimerChipReadsAtomically
};

// Routes the five functions above to `provider`; nullptr gives the real
// chip back.
void SetTimerChipProvider(const TimerChipProvider* provider);
