#include "platform/ports.h"

#include <cerrno>
#include <ctime>

#include "platform/timer_chip.h"
#include "platform/uart.h"

namespace {

constexpr int kEmptyBus = 0xFF;

const DelayProvider* gDelayProvider = nullptr;

// Port 61h as last written; 0 at program start.
int gSystemControl = 0;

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

void RealDelayMs(int milliseconds) {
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

int PortIn(int port) {
  if (port >= TimerChannel0Port && port <= TimerModePort) return TimerChipRead(port);
  if (port == SystemControlPort) return gSystemControl;
  int reg = 0;
  const int com = SerialPortAt(port, &reg);
  return com != 0 ? UartRead(com, reg) : kEmptyBus;
}

void PortOut(int port, int value) {
  value &= 0xFF;
  if (port >= TimerChannel0Port && port <= TimerModePort) {
    TimerChipWrite(port, value);
    return;
  }
  if (port == SystemControlPort) {
    gSystemControl = value;
    return;
  }
  int reg = 0;
  const int com = SerialPortAt(port, &reg);
  if (com != 0) UartWrite(com, reg, value);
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
