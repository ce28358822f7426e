// Serial output over fake UARTs on a virtual clock, and over a real pair of
// pseudo-terminals read by python3-serial.
#include "station/serial_output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_devices.h"
#include "support/serial_peer.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

class SerialOutput : public testing::Test {
 protected:
  void SetUp() override { ResetSerialOutput(); }
  void TearDown() override { ResetSerialOutput(); }
  FakeSerialPorts ports_;
};

TEST_F(SerialOutput, InitSetsTheUartUpInSevenWrites) {
  InitComPort(2);
  // (register, value): interrupts off; divisor latch on; divisor 1; latch
  // off with 8N1; FIFOs on and cleared, trigger 14; DTR, RTS and OUT2.
  const Writes expected = {{1, 0x00}, {3, 0x80}, {0, 0x01}, {1, 0x00}, {3, 0x03}, {2, 0xC7}, {4, 0x0B}};
  EXPECT_EQ(ports_.WritesOf(2), expected);
  EXPECT_EQ(ports_.writes.size(), expected.size());
  EXPECT_EQ(ports_.nowMs, 0);
}

TEST_F(SerialOutput, AnEmptyTextSendsNothingAndDoesNotPause) {
  InitComPort(1);
  ports_.writes.clear();
  SendComString(1, "");
  EXPECT_TRUE(ports_.writes.empty());
  EXPECT_EQ(ports_.nowMs, 0);
}

TEST_F(SerialOutput, APauseComesBeforeEveryFifthCharacter) {
  InitComPort(1);
  ports_.writes.clear();
  SendComString(1, "ABCDEF");
  // Pause (1 ms), A to E, pause, F.
  const std::vector<UartWriteRecord> expected = {{1, 0, 'A', 1}, {1, 0, 'B', 1}, {1, 0, 'C', 1},
                                                 {1, 0, 'D', 1}, {1, 0, 'E', 1}, {1, 0, 'F', 2}};
  EXPECT_EQ(ports_.writes, expected);
  EXPECT_EQ(ports_.nowMs, 2);
}

TEST_F(SerialOutput, GoesToThePortOfTheLastInitWhateverNumberIsGiven) {
  InitComPort(3);
  ports_.writes.clear();
  SendComString(1, "xy");
  const Writes expected = {{0, 'x'}, {0, 'y'}};
  EXPECT_EQ(ports_.WritesOf(3), expected);
  EXPECT_EQ(ports_.writes.size(), 2u);
}

TEST_F(SerialOutput, APortWithoutBaseAddressGetsNothing) {
  ports_.base[1] = 0;
  InitComPort(2);
  SendComString(2, "abc");
  EXPECT_TRUE(ports_.writes.empty());
}

TEST_F(SerialOutput, ANumberOutsideOneToFourOrNoInitSendsNothing) {
  SendComString(1, "before any init");
  for (const int com : {0, 5, -1, 0x7FFFFFFF}) {
    InitComPort(com);
    SendComString(1, "abc");
  }
  // A valid port selected earlier is given up by an invalid init.
  InitComPort(1);
  ports_.writes.clear();
  InitComPort(9);
  SendComString(1, "abc");
  EXPECT_TRUE(ports_.writes.empty());
  EXPECT_EQ(ports_.nowMs, 0);
}

// Every byte from 1 to 255: none may be translated or held back.
std::string AllBytes() {
  std::string text;
  for (int b = 1; b < 256; ++b) text.push_back(static_cast<char>(b));
  return text;
}

TEST(RealSerialOutput, APeerOnALinkedTerminalReceivesExactlyTheBytes) {
  LinkedComPort com1;
  if (!com1.Installed()) GTEST_SKIP() << "socat is not installed";
  ASSERT_TRUE(com1.Ready());
  ResetSerialOutput();

  const std::string text = AllBytes();
  const auto peer = com1.StartPeer("receive", {"115200", std::to_string(text.size()), "10"});
  std::string line;
  ASSERT_TRUE(peer->ReadLine(&line, 10000)) << "python3-serial is needed (scripts/install-deps)";
  ASSERT_EQ(line, "ready");

  InitComPort(1);
  SendComString(1, text.c_str());
  ASSERT_TRUE(peer->ReadLine(&line, 15000));
  EXPECT_EQ(line, HexBytes(text));
  EXPECT_EQ(peer->Wait(5000), 0);
  ResetSerialOutput();
}

}  // namespace
