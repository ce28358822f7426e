#include "platform/ports.h"

#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

#include "platform/timer_chip.h"
#include "platform/uart.h"

namespace {

constexpr int kEmptyBus = 0xFF;

const DelayProvider* gDelayProvider = nullptr;

// Port 61h as last written; 0 at program start.
int gSystemControl = 0;

// The real timer chip lives here with the other ports, so that a reading
// through PortIn and BiosWord costs little more than the clock itself.
const TimerChipProvider* gTimerProvider = nullptr;

struct RealTimerChip {
  bool held = false;          // interrupts disabled: `sample` stands
  TimerChipReading sample{};  // the reading held
  bool highByteNext = false;  // port 40h's byte flip-flop
};

RealTimerChip gChip;

TimerChipReading CurrentReading() {
  return gChip.held ? gChip.sample : TimerChipReadingAt(MonotonicTimerClocks());
}

// COM number (1 to 4) whose registers include `port`, with the register
// number in `reg`; 0 when no serial port answers the address.
int SerialPortAt(int port, int* reg) {
  for (int com = 1; com <= MaxComPort; ++com) {
    const int base = UartBase(com);
    if (base != 0 && port >= base && port < base + UartRegisterCount) {
      *reg = port - base;
      return com;
    }
  }
  return 0;
}

// Kept out of line: the timer's ports are read often and must stay cheap.
[[gnu::noinline]] int SerialPortIn(int port) {
  int reg = 0;
  const int com = SerialPortAt(port, &reg);
  return com != 0 ? UartRead(com, reg) : kEmptyBus;
}

[[gnu::noinline]] void SerialPortOut(int port, int value) {
  int reg = 0;
  const int com = SerialPortAt(port, &reg);
  if (com != 0) UartWrite(com, reg, value);
}

void RealDelayMs(int milliseconds) {
  // Wake-ups within a microsecond, not the default 50 us of slack: the
  // delays are short and many (a pause before every fifth character).
  static const bool precise = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
  (void)precise;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

TimerChipReading TimerChipReadingAt(std::uint64_t clocks) {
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
  if (gTimerProvider != nullptr) return gTimerProvider->read(port);
  if (port != 0x40) return 0xFF;
  const TimerChipReading reading = CurrentReading();
  const bool high = gChip.highByteNext;
  gChip.highByteNext = !high;
  return high ? reading.high : reading.low;
}

void TimerChipWrite(int port, int value) {
  if (gTimerProvider != nullptr) {
    gTimerProvider->write(port, value);
    return;
  }
  if (port == 0x43) gChip.highByteNext = false;
}

int TimerChipTicks() {
  if (gTimerProvider != nullptr) return gTimerProvider->ticks();
  return CurrentReading().ticks;
}

void TimerChipInterrupts(int enabled) {
  if (gTimerProvider != nullptr) {
    gTimerProvider->interrupts(enabled);
    return;
  }
  gChip.held = enabled == 0;
  if (gChip.held) gChip.sample = TimerChipReadingAt(MonotonicTimerClocks());
}

int TimerChipReadsAtomically() {
  if (gTimerProvider != nullptr) return gTimerProvider->atomic();
  return 1;
}

void SetTimerChipProvider(const TimerChipProvider* provider) { gTimerProvider = provider; }

int PortIn(int port) {
  if (port >= TimerChannel0Port && port <= TimerModePort) return TimerChipRead(port);
  if (port == SystemControlPort) return gSystemControl;
  return SerialPortIn(port);
}

void PortOut(int port, int value) {
  value &= 0xFF;
  if (port >= TimerChannel0Port && port <= TimerModePort) {
    TimerChipWrite(port, value);
  } else if (port == SystemControlPort) {
    gSystemControl = value;
  } else {
    SerialPortOut(port, value);
  }
}

int BiosWord(int address) {
  if (address == BiosTickWord) return TimerChipTicks();
  const int offset = address - BiosComBaseWord;
  if (offset >= 0 && offset < 2 * MaxComPort && offset % 2 == 0) return UartBase(offset / 2 + 1);
  return 0;
}

void DisableInterrupts() { TimerChipInterrupts(0); }

void EnableInterrupts() { TimerChipInterrupts(1); }

void DelayMs(int milliseconds) {
  if (milliseconds <= 0) return;
  if (gDelayProvider != nullptr) {
    gDelayProvider->delayMs(milliseconds);
    return;
  }
  RealDelayMs(milliseconds);
}

void SetDelayProvider(const DelayProvider* provider) { gDelayProvider = provider; }
