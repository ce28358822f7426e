// Port and BIOS-word addresses reach the device that answers them.
#include "platform/ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "support/fake_devices.h"

namespace {

// Each COM port's base is read from a two-byte BIOS word starting at 0x400, and a port address is
// answered as that base plus a register offset, so 0x2FF reaches register 7 of COM2 at 0x2F8. Once
// COM4's base is 0, 0x2E8 matches no port.
TEST(Ports, SerialRegistersAreFoundFromEachPortsBaseAddress) {
  FakeSerialPorts ports;
  ports.base[2] = 0x3E8;
  ports.base[3] = 0;  // COM4 does not exist
  EXPECT_EQ(BiosWord(0x400), 0x3F8);
  EXPECT_EQ(BiosWord(0x402), 0x2F8);
  EXPECT_EQ(BiosWord(0x404), 0x3E8);
  EXPECT_EQ(BiosWord(0x406), 0);
  PortOut(0x3F8 + 3, 0x1234);  // only the low byte counts
  PortOut(0x2FF, 0x55);
  PortOut(0x2E8, 0x66);  // nobody answers
  // Records name the port counting from 1 and give the register offset, so 0x3F8 + 3 is COM1
  // register 3.
  const std::vector<UartWriteRecord> expected = {{1, 3, 0x34, 0}, {2, 7, 0x55, 0}};
  EXPECT_EQ(ports.writes, expected);
  EXPECT_EQ(PortIn(0x3F8 + 3), 0x34);
  EXPECT_EQ(PortIn(0x2E8), 0xFF);
}

// The mode write reaches the fake as port 0x43, and the two channel-0 reads give the reading's low
// byte 0xCD before its high byte 0xAB.
TEST(Ports, TheTickWordAndPort40hComeFromTheTimerChip) {
  FakeTimerChip chip;
  chip.readings.push_back({0x1234, 0xAB, 0xCD});
  PortOut(TimerModePort, 0x34);
  EXPECT_EQ(PortIn(TimerChannel0Port), 0xCD);
  EXPECT_EQ(PortIn(TimerChannel0Port), 0xAB);
  EXPECT_EQ(BiosWord(BiosTickWord), 0x1234);
  const std::vector<std::pair<int, int>> writes = {{0x43, 0x34}};
  EXPECT_EQ(chip.writes, writes);
}

TEST(Ports, OtherAddressesReadAsAnEmptyBus) {
  EXPECT_EQ(PortIn(0x378), 0xFF);
  EXPECT_EQ(BiosWord(0x408), 0);
  EXPECT_EQ(BiosWord(0x401), 0);
}

// 0x1FC keeps only its low byte, 0xFC.
TEST(Ports, SystemControlPortHoldsTheLastByteWritten) {
  PortOut(SystemControlPort, 0x1FC);
  EXPECT_EQ(PortIn(SystemControlPort), 0xFC);
  PortOut(SystemControlPort, 0);
  EXPECT_EQ(PortIn(SystemControlPort), 0);
}

TEST(Delay, IsVirtualUnderTheFakeAndRealOtherwise) {
  {
    FakeSerialPorts ports;
    // While the fake exists, delays advance its virtual clock: 250, then nothing for 0 or -5,
    // leaves 250.
    DelayMs(250);
    DelayMs(0);
    DelayMs(-5);
    EXPECT_EQ(ports.nowMs, 250);
  }
  // With no fake, DelayMs really sleeps for at least its count.
  const auto start = std::chrono::steady_clock::now();
  DelayMs(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
