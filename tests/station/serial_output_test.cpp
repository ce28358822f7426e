// Serial output over fake UARTs on a virtual clock, and over a real pair of
// pseudo-terminals read by python3-serial.
#include "station/serial_output.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_devices.h"
#include "support/serial_peer.h"
#include "support/terminal_fill.h"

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

// One line from `fd`, at most `timeoutMs` away; false when none comes.
bool ReadMessage(int fd, std::string* line, int timeoutMs) {
  line->clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char c = 0;
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
}

void SendMessage(int fd, const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// COM3 on a pseudo-terminal whose far end reads nothing until the terminal
// is full: each byte waits up to a second before it is dropped.  A text of
// 200 characters then takes its pacing (40 ms) and one time-out, not 200 s:
// the child process that sends it must be done within 5 s.  What the far end
// finally reads is the filling and at most a first part of the text; a
// next text passes whole.
TEST(RealSerialOutput, AStalledPortDropsTheRestOfTheTextAfterOneTimeOut) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  setenv("KESTRIX_COM3", name, 1);
  ResetSerialPorts();
  ResetSerialOutput();
  std::string text;
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>('A' + i % 26));

  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::string line;
    InitComPort(3);
    const std::string ready = "ready\n";
    if (write(fromChild[1], ready.data(), ready.size()) < 0) _exit(2);
    if (!ReadMessage(toChild[0], &line, 10000)) _exit(3);
    const auto start = std::chrono::steady_clock::now();
    SendComString(3, text.c_str());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::string done = std::to_string(ms.count()) + "\n";
    if (write(fromChild[1], done.data(), done.size()) < 0) _exit(4);
    if (!ReadMessage(toChild[0], &line, 10000)) _exit(5);
    SendComString(3, "next");
    _exit(0);
  }
  ASSERT_GT(child, 0);
  std::string line;
  ASSERT_TRUE(ReadMessage(fromChild[0], &line, 5000));
  ASSERT_EQ(line, "ready");
  const std::string filled = FillTerminal(slave);
  ASSERT_FALSE(filled.empty());
  SendMessage(toChild[1], "go");
  const bool done = ReadMessage(fromChild[0], &line, 5000);
  if (!done) kill(child, SIGKILL);
  EXPECT_TRUE(done) << "the text to a stalled port took more than 5 s";
  if (done) {
    std::cout << "text of 200 characters to a stalled port: " << line << " ms\n";
    const std::string received = DrainTerminal(master);
    ASSERT_GE(received.size(), filled.size());
    EXPECT_EQ(received.substr(0, filled.size()), filled);
    const std::string sent = received.substr(filled.size());
    EXPECT_LT(sent.size(), text.size());
    EXPECT_EQ(sent, text.substr(0, sent.size()));
    SendMessage(toChild[1], "go");
    EXPECT_EQ(DrainTerminal(master, 500), "next");
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (done) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], master, slave}) close(fd);
  ResetSerialPorts();
  ResetSerialOutput();
  unsetenv("KESTRIX_COM3");
}

}  // namespace
