/*
 * Emulates the registers of the four COM-port UARTs on terminal devices, or forwards every call to
 * an installed UartProvider. Each public function checks gProvider first. Without a provider,
 * RealRead and RealWrite reach a port through OpenedPort, which opens its device once and keeps
 * the descriptor in gPorts. Register values live in RealUart. Writes to the divisor or line
 * control push speed and format into termios, and modem control sets DTR and RTS. ResetSerialPorts
 * closes the descriptors and clears every port, so the next call opens them again.
 */
#include "platform/uart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// While non-null, the public functions forward to it and leave gPorts untouched.
const UartProvider* gProvider = nullptr;

// Longest wait for a device that cannot take a byte, milliseconds.
constexpr int kWriteTimeoutMs = 1000;

// Register state of one real port; the terminal holds the rest.
struct RealUart {
  // Set before the open is tried, so a device that fails to open is not tried again until
  // ResetSerialPorts.
  bool probed = false;
  int fd = -1;
  std::uint8_t interruptEnable = 0;
  std::uint8_t lineControl = 0x03;  // 8 data bits, no parity, 1 stop bit
  std::uint8_t modemControl = 0;
  std::uint8_t scratch = 0;
  std::uint8_t divisorLow = 0x0C;  // divisor 12: 9600 baud
  std::uint8_t divisorHigh = 0;
  std::uint8_t lastReceived = 0;
  bool fifoEnabled = false;
  // Set or cleared by each write to the data register; while set, line status shows neither THRE
  // nor TEMT.
  bool transmitDropped = false;  // the last byte written was not taken
};

// Port COM n is element n - 1.
RealUart gPorts[MaxComPort];

struct SpeedEntry {
  int baud;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},      {200, B200},
    {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},    {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// The termios speed nearest to 115200 / divisor (divisor > 0).
speed_t SpeedOfDivisor(int divisor) {
  // Divisor 12 gives 9600 exactly; divisor 7 gives about 16457, which lands on B19200 (ratio 1.17
  // against 1.71 for 9600).
  const double baud = 115200.0 / divisor;
  speed_t best = B115200;
  double bestRatio = 1e300;
  for (const SpeedEntry& entry : kSpeeds) {
    // The ratio is at least 1 either way, so closeness is relative; with strict <, a tie keeps the
    // earlier, slower entry.
    const double ratio = entry.baud > baud ? entry.baud / baud : baud / entry.baud;
    if (ratio < bestRatio) {
      bestRatio = ratio;
      best = entry.code;
    }
  }
  return best;
}

std::string DevicePath(int com) {
  // COM 2, for example, reads KESTRIX_COM2 and otherwise falls back to /dev/ttyS1.
  const std::string name = "KESTRIX_COM" + std::to_string(com);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr) return value;
  return "/dev/ttyS" + std::to_string(com - 1);
}

// Raw mode: no echo, no line editing, no byte translated, no flow control,
// reads that never wait; the line settings follow the registers.
bool MakeRaw(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  cfmakeraw(&mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  // With VMIN and VTIME 0, a read returns at once with 0 or 1 bytes.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

RealUart* OpenedPort(int com) {
  if (com < 1 || com > MaxComPort) return nullptr;
  RealUart& port = gPorts[com - 1];
  if (!port.probed) {
    port.probed = true;
    // O_NONBLOCK keeps open from waiting for carrier; O_NOCTTY keeps the device from becoming the
    // controlling terminal.
    const int fd = open(DevicePath(com).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A device that opens but is no terminal, or cannot be made raw, is closed and the port stays
    // absent (fd -1).
    if (fd >= 0 && isatty(fd) && MakeRaw(fd)) {
      port.fd = fd;
    } else if (fd >= 0) {
      close(fd);
    }
  }
  return port.fd >= 0 ? &port : nullptr;
}

// Speed, character size, stop bits and parity from the registers.
void ApplyLineSettings(const RealUart& port) {
  termios mode{};
  if (tcgetattr(port.fd, &mode) != 0) return;
  const int divisor = port.divisorHigh * 256 + port.divisorLow;
  // A divisor of 0 leaves the speed as it was.
  if (divisor > 0) {
    cfsetispeed(&mode, SpeedOfDivisor(divisor));
    cfsetospeed(&mode, SpeedOfDivisor(divisor));
  }
  // Cleared before the OR, so no bit of an earlier format survives.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  mode.c_cflag |= LineControlFlags(port.lineControl);
  (void)tcsetattr(port.fd, TCSANOW, &mode);
}

// DTR and RTS as the modem control register says (both, every time: the
// device may have raised them when it was opened).
void SetModemLines(const RealUart& port) {
  const int bits[] = {TIOCM_DTR, TIOCM_RTS};
  const int masks[] = {ModemControlDtr, ModemControlRts};
  for (int i = 0; i < 2; ++i) {
    const int bit = bits[i];
    // A pseudo-terminal has no modem lines: the refusal is ignored.
    (void)ioctl(port.fd, (port.modemControl & masks[i]) != 0 ? TIOCMBIS : TIOCMBIC, &bit);
  }
}

// True when the device took the byte.
bool Transmit(const RealUart& port, std::uint8_t byte) {
  // At most two writes; after each one that fails with EAGAIN, it waits up to kWriteTimeoutMs for
  // POLLOUT. Any other error gives up at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ssize_t written = 0;
    do {
      written = write(port.fd, &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written == 1) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd ready{port.fd, POLLOUT, 0};
    if (poll(&ready, 1, kWriteTimeoutMs) <= 0) return false;
  }
  return false;
}

int WaitingBytes(const RealUart& port) {
  int waiting = 0;
  // A failed ioctl counts as nothing waiting.
  return ioctl(port.fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

int ModemStatus(const RealUart& port) {
  int lines = 0;
  if (ioctl(port.fd, TIOCMGET, &lines) != 0) return 0;
  int status = 0;
  // These are the 16550 modem status bit positions; the delta bits 0 to 3 always read 0.
  if ((lines & TIOCM_CTS) != 0) status |= 0x10;
  if ((lines & TIOCM_DSR) != 0) status |= 0x20;
  if ((lines & TIOCM_RI) != 0) status |= 0x40;
  if ((lines & TIOCM_CD) != 0) status |= ModemStatusDcd;
  return status;
}

int RealRead(int com, int reg) {
  RealUart* port = OpenedPort(com);
  // A missing port or an out-of-range com reads as 0xFF.
  if (port == nullptr) return 0xFF;
  // The DLAB bit switches registers 0 and 1 over to the divisor bytes.
  const bool latch = (port->lineControl & LineControlDivisorLatch) != 0;
  switch (reg) {
    case UartData: {
      if (latch) return port->divisorLow;
      // With nothing waiting the receive register keeps its last byte.
      std::uint8_t byte = 0;
      if (read(port->fd, &byte, 1) == 1) port->lastReceived = byte;
      return port->lastReceived;
    }
    case UartInterruptEnable:
      return latch ? port->divisorHigh : port->interruptEnable;
    case UartFifoControl:
      // Bit 0 set means no interrupt pending; 0xC0 marks the FIFOs enabled.
      return 0x01 | (port->fifoEnabled ? 0xC0 : 0x00);  // no interrupt pending
    case UartLineControl:
      return port->lineControl;
    case UartModemControl:
      return port->modemControl;
    case UartLineStatus:
      // After a dropped byte, with a byte waiting, this reads 0x01; normally, with nothing
      // waiting, it reads 0x60.
      return (port->transmitDropped ? 0 : LineStatusTransmitterEmpty | LineStatusIdle) |
             (WaitingBytes(*port) > 0 ? LineStatusDataReady : 0);
    case UartModemStatus:
      return ModemStatus(*port);
    case UartScratch:
      return port->scratch;
    default:
      return 0xFF;
  }
}

void RealWrite(int com, int reg, int value) {
  RealUart* port = OpenedPort(com);
  if (port == nullptr) return;
  const auto byte = static_cast<std::uint8_t>(value);
  const bool latch = (port->lineControl & LineControlDivisorLatch) != 0;
  switch (reg) {
    case UartData:
      if (latch) {
        port->divisorLow = byte;
        ApplyLineSettings(*port);
      } else {
        // The data register write itself is not stored; only whether the device took the byte.
        port->transmitDropped = !Transmit(*port, byte);
      }
      break;
    case UartInterruptEnable:
      if (latch) {
        port->divisorHigh = byte;
        ApplyLineSettings(*port);
      } else {
        port->interruptEnable = byte;
      }
      break;
    case UartFifoControl:
      // Bits 1 and 2 only trigger flushes and are not kept.
      port->fifoEnabled = (byte & 0x01) != 0;
      if ((byte & 0x02) != 0) (void)tcflush(port->fd, TCIFLUSH);
      if ((byte & 0x04) != 0) (void)tcflush(port->fd, TCOFLUSH);
      break;
    case UartLineControl: {
      // Break is switched only when bit 6 changes, so writing the same value again issues no
      // ioctl. LineControlFlags ignores bits 6 and 7.
      const bool breakChanged = ((port->lineControl ^ byte) & LineControlBreak) != 0;
      port->lineControl = byte;
      ApplyLineSettings(*port);
      if (breakChanged) (void)ioctl(port->fd, (byte & LineControlBreak) != 0 ? TIOCSBRK : TIOCCBRK);
      break;
    }
    case UartModemControl:
      port->modemControl = byte;
      SetModemLines(*port);
      break;
    case UartScratch:
      port->scratch = byte;
      break;
    default:
      break;  // line and modem status are read only
  }
}

}  // namespace

tcflag_t LineControlFlags(int lineControl) {
  constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // Bits 0 and 1 select 5 to 8 data bits. Bit 3 enables parity, which is odd unless bit 4 is set;
  // bit 5 adds stick parity. For example, 0x03 gives CS8, and 0x47 gives CS8 | CSTOPB.
  tcflag_t flags = sizes[lineControl & 0x03];
  if ((lineControl & 0x04) != 0) flags |= CSTOPB;
  if ((lineControl & 0x08) != 0) {
    flags |= PARENB;
    if ((lineControl & 0x10) == 0) flags |= PARODD;
    if ((lineControl & 0x20) != 0) flags |= CMSPAR;
  }
  return flags;
}

int UartBase(int com) {
  if (com < 1 || com > MaxComPort) return 0;
  if (gProvider != nullptr) return gProvider->base(com);
  // Calling this opens the device as a side effect; a port counts only when its device opens as a
  // terminal.
  return OpenedPort(com) != nullptr ? StandardComBase[com - 1] : 0;
}

int UartRead(int com, int reg) {
  if (gProvider != nullptr) return gProvider->read(com, reg);
  return RealRead(com, reg);
}

void UartWrite(int com, int reg, int value) {
  if (gProvider != nullptr) {
    // The provider always receives the value masked to one byte; RealWrite truncates by its cast.
    gProvider->write(com, reg, value & 0xFF);
    return;
  }
  RealWrite(com, reg, value);
}

void UartDiscardInput(int com) {
  if (gProvider != nullptr) {
    gProvider->discardInput(com);
    return;
  }
  // For a missing port, nothing happens.
  if (const RealUart* port = OpenedPort(com)) (void)tcflush(port->fd, TCIFLUSH);
}

void ResetSerialPorts() {
  for (RealUart& port : gPorts) {
    if (port.fd >= 0) close(port.fd);
    // Resetting probed makes the next use open the device again, reading its environment variable
    // anew.
    port = RealUart{};
  }
}

// Only the pointer is kept, so the provider must stay valid while it is installed.
void SetUartProvider(const UartProvider* provider) { gProvider = provider; }
