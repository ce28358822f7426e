// The PC as the station devices address it: byte ports by I/O address, the
// words of the BIOS data area, the processor's interrupt flag and a delay in
// milliseconds.
//
// Addresses go to the device that answers them: 40h to 43h the timer chip
// (platform/timer_chip.h), 61h the system control port (a plain byte here:
// there is no speaker and no gate of timer channel 2), the eight registers
// of each serial port from its base address (platform/uart.h).  Other ports
// read FFh, as an empty bus does, and ignore writes.
#pragma once

// I/O addresses.
inline constexpr int TimerChannel0Port = 0x40;
inline constexpr int TimerModePort = 0x43;
inline constexpr int SystemControlPort = 0x61;

// BIOS data area: the word at BiosComBaseWord + 2 (n - 1) holds the I/O base
// address of COM n (1 to 4), 0 when the port does not exist; BiosTickWord the
// low word of the timer tick count (18.2 ticks per second).
inline constexpr int BiosComBaseWord = 0x400;
inline constexpr int BiosTickWord = 0x46C;

// port: I/O address; returns the byte read (0 to 255).
int PortIn(int port);

// port: I/O address; value: byte written (only its low 8 bits count).
void PortOut(int port, int value);

// address: linear address in the BIOS data area; returns the 16-bit word
// there (0 for words that no device here provides).
int BiosWord(int address);

// The processor's interrupt flag.  While it is clear the timer chip's count
// and the tick word belong to one moment.  Not nested.
void DisableInterrupts();
void EnableInterrupts();

// Waits `milliseconds` (nothing for 0 or less).  Real: sleeps on the
// monotonic clock, and the first call sets the process's timer slack to
// 1 us so that short delays end on time; a provider can make it virtual.
void DelayMs(int milliseconds);

// A replacement for the real delay.
struct DelayProvider {
  void (*delayMs)(int milliseconds);
};

// Routes DelayMs to `provider`; nullptr gives the real delay back.
void SetDelayProvider(const DelayProvider* provider);
