// The real UARTs: registers acting on a pseudo-terminal that the port's
// environment variable names.
#include "platform/uart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ports.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "support/terminal_fill.h"

namespace {

// COM2 is the slave of a fresh pseudo-terminal; the test holds the master.
class RealUart : public testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    setenv("KESTRIX_COM2", name, 1);
    ResetSerialPorts();
  }
  void TearDown() override {
    ResetSerialPorts();
    unsetenv("KESTRIX_COM2");
    close(master_);
    close(slave_);
  }

  // The terminal's settings (shared by every descriptor of it).
  termios Mode() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode;
  }
  void Out(int reg, int value) { PortOut(0x2F8 + reg, value); }
  int In(int reg) { return PortIn(0x2F8 + reg); }
  // Waits at most 2 s until the port reports data ready.
  bool WaitForData() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((In(UartLineStatus) & LineStatusDataReady) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // What the far end receives within 2 s, up to `count` bytes.
  std::string Received(std::size_t count) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[64];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(RealUart, APortExistsWhenItsDeviceOpensAsATerminal) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "not a terminal");
  setenv("KESTRIX_COM3", dir.File("missing").c_str(), 1);
  setenv("KESTRIX_COM4", dir.File("plain").c_str(), 1);
  ResetSerialPorts();
  EXPECT_EQ(BiosWord(BiosComBaseWord + 2), 0x2F8);
  EXPECT_EQ(BiosWord(BiosComBaseWord + 4), 0);
  EXPECT_EQ(BiosWord(BiosComBaseWord + 6), 0);
  unsetenv("KESTRIX_COM3");
  unsetenv("KESTRIX_COM4");
}

TEST_F(RealUart, TheDeviceIsInRawMode) {
  ASSERT_NE(UartBase(2), 0);
  const termios mode = Mode();
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_NE(mode.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(mode.c_cflag & CRTSCTS, 0u);
}

struct DivisorCase {
  std::string name;
  int low, high;
  speed_t speed;
};

class RealUartDivisor : public RealUart, public testing::WithParamInterface<DivisorCase> {};

TEST_P(RealUartDivisor, SetsTheSpeed) {
  const DivisorCase& c = GetParam();
  Out(UartLineControl, 0x80);
  Out(UartData, c.low);
  Out(UartInterruptEnable, c.high);
  Out(UartLineControl, 0x03);
  const termios mode = Mode();
  EXPECT_EQ(cfgetospeed(&mode), c.speed);
  EXPECT_EQ(cfgetispeed(&mode), c.speed);
}

// 115200 / divisor: 1 -> 115200, 384 (0180h) -> 300, 12 -> 9600,
// 7 -> 16457, nearest to 19200.
INSTANTIATE_TEST_SUITE_P(Baud, RealUartDivisor,
                         testing::Values(DivisorCase{"Divisor1", 0x01, 0x00, B115200},
                                         DivisorCase{"Divisor384", 0x80, 0x01, B300},
                                         DivisorCase{"Divisor12", 0x0C, 0x00, B9600},
                                         DivisorCase{"Divisor7", 0x07, 0x00, B19200}),
                         CaseName());

struct LineCase {
  std::string name;
  int lineControl;
  tcflag_t flags;
};

class LineControl : public testing::TestWithParam<LineCase> {};

TEST_P(LineControl, GivesTheCharacterFormat) {
  EXPECT_EQ(LineControlFlags(GetParam().lineControl), GetParam().flags);
}

// Line control bits: 0-1 size (5 + n bits), 2 two stop bits, 3 parity on,
// 4 even parity, 5 stick parity, 6 break, 7 divisor latch.
INSTANTIATE_TEST_SUITE_P(Frames, LineControl,
                         testing::Values(LineCase{"EightNoneOne", 0x03, CS8},
                                         LineCase{"EightNoneTwoWithBreak", 0x47, CS8 | CSTOPB},
                                         LineCase{"SevenEvenOne", 0x1A, CS7 | PARENB},
                                         LineCase{"SevenOddOne", 0x0A, CS7 | PARENB | PARODD},
                                         LineCase{"SixMarkTwo", 0x2D,
                                                  CS6 | CSTOPB | PARENB | PARODD | CMSPAR},
                                         LineCase{"FiveNoneOneLatch", 0x80, CS5}),
                         CaseName());

TEST_F(RealUart, LineControlReachesTheTerminal) {
  // A pseudo-terminal keeps the stop bits (it forces 8 bits, no parity).
  Out(UartLineControl, 0x47);
  EXPECT_NE(Mode().c_cflag & CSTOPB, 0u);
  EXPECT_EQ(In(UartLineControl), 0x47);
  Out(UartLineControl, 0x03);
  EXPECT_EQ(Mode().c_cflag & CSTOPB, 0u);
}

TEST_F(RealUart, BytesPassBothWaysUnchanged) {
  const std::string bytes("\r\n\x11\x13\x03\x04\x7f\xff\x00z", 10);
  ASSERT_NE(UartBase(2), 0);  // opened (raw) before the far end talks
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::string received;
  while (received.size() < bytes.size() && WaitForData()) received.push_back(static_cast<char>(In(UartData)));
  EXPECT_EQ(received, bytes);
  EXPECT_EQ(In(UartLineStatus) & LineStatusDataReady, 0);
  EXPECT_EQ(In(UartData), 'z');  // the receive register keeps its last byte

  for (const char c : bytes) Out(UartData, static_cast<unsigned char>(c));
  EXPECT_EQ(Received(bytes.size()), bytes);
}

TEST_F(RealUart, ClearingTheReceiveFifoDropsWaitingBytes) {
  ASSERT_NE(UartBase(2), 0);
  ASSERT_EQ(write(master_, "abc", 3), 3);
  ASSERT_TRUE(WaitForData());
  Out(UartFifoControl, 0x03);
  EXPECT_EQ(In(UartLineStatus) & LineStatusDataReady, 0);
  EXPECT_EQ(In(UartFifoControl) & 0xC0, 0xC0);  // FIFOs reported on
}

// The far end reads nothing: a byte waits one second and is dropped, and the
// line status shows it still in the transmitter until a byte is taken again.
TEST_F(RealUart, ADroppedByteStaysInTheTransmitterUntilABytePasses) {
  ASSERT_NE(UartBase(2), 0);
  EXPECT_EQ(In(UartLineStatus) & 0x60, 0x60);
  const std::string filled = FillTerminal(slave_);
  ASSERT_FALSE(filled.empty());
  Out(UartData, 'x');
  EXPECT_EQ(In(UartLineStatus) & 0x60, 0);
  EXPECT_EQ(DrainTerminal(master_), filled);
  Out(UartData, 'y');
  EXPECT_EQ(In(UartLineStatus) & 0x60, 0x60);
  EXPECT_EQ(Received(1), "y");
}

TEST_F(RealUart, RefusedModemLineCallsOfAPseudoTerminalAreIgnored) {
  Out(UartModemControl, 0x0B);
  EXPECT_EQ(In(UartModemControl), 0x0B);
  EXPECT_EQ(In(UartModemStatus), 0);
  Out(UartModemControl, 0x08);
  EXPECT_EQ(In(UartModemControl), 0x08);
}

}  // namespace
