// The DCF-77 clock readers over fake UARTs on a virtual clock (a pulsed
// clock on DTR/DCD, records that arrive at set times), and the serial
// reader over a real pair of pseudo-terminals fed by python3-serial.
#include "station/dcf_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/fake_devices.h"
#include "support/serial_peer.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Outputs of one reader call; -1 marks an output that was not written.
struct Reading {
  int result = -1;
  int hour = -1;
  int minute = -1;
  int second = -1;
  int available = 1;
  int flag = -1;
  std::string printed;
};

using Reader = int (*)(int, int, int*, int*, int*, int*, int*);

Reading Read(Reader reader, int com, int verbose) {
  Reading r;
  CaptureStdout();
  r.result = reader(com, verbose, &r.hour, &r.minute, &r.second, &r.available, &r.flag);
  r.printed = GetCapturedStdout();
  return r;
}

void ExpectOutputsUnwritten(const Reading& r) {
  EXPECT_EQ(r.hour, -1);
  EXPECT_EQ(r.minute, -1);
  EXPECT_EQ(r.second, -1);
  EXPECT_EQ(r.flag, -1);
}

// A 32-bit frame of the pulsed clock, bit 0 first: 1, 0, 0, 1; bit 4 last
// reception; bit 5 flag; 6-7 unused; then units and tens of the second,
// minute and hour, four bits each, most significant first.
std::vector<int> Frame(int hour, int minute, int second, int lastReception, int flag) {
  std::vector<int> bits = {1, 0, 0, 1, lastReception, flag, 0, 0};
  for (const int value : {second, minute, hour}) {
    for (const int digit : {value % 10, value / 10}) {
      for (int weight = 8; weight >= 1; weight /= 2) bits.push_back((digit & weight) != 0 ? 1 : 0);
    }
  }
  return bits;
}

// The bits the clock shows: the first goes at the rise of DTR before the
// first pulse and is never read; then noise that holds no 1, 0, 0, 1 (not
// even with the frame's first bits), then the frame.
std::vector<int> WithNoise(const std::vector<int>& frame) {
  std::vector<int> bits = {1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0};
  bits.insert(bits.end(), frame.begin(), frame.end());
  return bits;
}

constexpr int kDtrRts = ModemControlDtr | ModemControlRts;

struct SteadyCase {
  std::string name;
  int modemStatus;
  int verbose;
};

class PulsedClockWithoutSignal : public testing::TestWithParam<SteadyCase> {};

TEST_P(PulsedClockWithoutSignal, GivesUpAfter286Pulses) {
  const SteadyCase& c = GetParam();
  FakeSerialPorts ports;
  ports.modemStatus[0] = c.modemStatus;
  const Reading r = Read(ReadDcfClockPulsed, 1, c.verbose);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(ports.modemStatusReads[0], 286);
  // 286 pulses of 2 x 7 ms.
  EXPECT_EQ(ports.nowMs, 286 * 14);
  EXPECT_EQ(r.printed,
            c.verbose != 0 ? "failed!\nWARNING: No signal from external DCF clock!\n" : "failed!\n");
  EXPECT_EQ(r.available, c.verbose != 0 ? 0 : 1);
  EXPECT_EQ(ports.ModemControl(1) & kDtrRts, 0);
  ExpectOutputsUnwritten(r);
}

INSTANTIATE_TEST_SUITE_P(Dcd, PulsedClockWithoutSignal,
                         testing::Values(SteadyCase{"OnVerbose", ModemStatusDcd, 1},
                                         SteadyCase{"OnQuiet", ModemStatusDcd, 0},
                                         SteadyCase{"OffVerbose", 0, 1}, SteadyCase{"OffQuiet", 0, 0}),
                         CaseName());

TEST(PulsedClock, FindsTheFrameAfterNoise) {
  FakeSerialPorts ports;
  const std::vector<int> bits = WithNoise(Frame(23, 59, 59, 1, 1));
  ports.AttachPulsedClock(1, bits);
  PortOut(StandardComBase[0] + UartModemControl, ModemControlOut2);
  ports.writes.clear();
  const Reading r = Read(ReadDcfClockPulsed, 1, 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 59);
  EXPECT_EQ(r.second, 59);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.available, 1);
  // One pulse per shown bit but the first.
  EXPECT_EQ(ports.modemStatusReads[0], static_cast<int>(bits.size()) - 1);
  EXPECT_EQ(ports.ModemControl(1) & kDtrRts, 0);
  // Only the modem control register is written, and its other bits are kept.
  for (const auto& [reg, value] : ports.WritesOf(1)) {
    EXPECT_EQ(reg, UartModemControl);
    EXPECT_EQ(value & ModemControlOut2, ModemControlOut2);
  }
}

TEST(PulsedClock, ReadsEachValueAsUnitsThenTensMostSignificantBitFirst) {
  FakeSerialPorts ports;
  // Bits 8-15: 1,0,0,1 (units 9) and 0,1,0,1 (tens 5): second 59; minute
  // 0,1,1,1 / 0,0,1,0 = 27; hour 0,0,0,0 / 0,0,0,0 = 0; flag 0.
  const std::vector<int> frame = {1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1,
                                  0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ports.AttachPulsedClock(2, WithNoise(frame));
  const Reading r = Read(ReadDcfClockPulsed, 2, 0);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.second, 59);
  EXPECT_EQ(r.minute, 27);
  EXPECT_EQ(r.hour, 0);
  EXPECT_EQ(r.flag, 0);
}

TEST(PulsedClock, AFailedLastReceptionLeavesTheOutputsAlone) {
  FakeSerialPorts ports;
  ports.AttachPulsedClock(1, WithNoise(Frame(12, 34, 56, 0, 1)));
  const Reading r = Read(ReadDcfClockPulsed, 1, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.printed, "failed!\nWARNING: The last reception of the DCF-77 time signal failed!\n");
  EXPECT_EQ(r.available, 1);
  ExpectOutputsUnwritten(r);
  EXPECT_EQ(ports.ModemControl(1) & kDtrRts, 0);
}

struct PortCase {
  std::string name;
  Reader reader;
  int com;
  int base2;  // BIOS base word of COM2
};

class InvalidPort : public testing::TestWithParam<PortCase> {};

TEST_P(InvalidPort, FailsWithoutTouchingAPort) {
  const PortCase& c = GetParam();
  FakeSerialPorts ports;
  ports.base[1] = c.base2;
  const Reading r = Read(c.reader, c.com, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.printed, "failed!\nWARNING: Invalid COM port!\n");
  EXPECT_EQ(r.available, 0);
  ExpectOutputsUnwritten(r);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_EQ(ports.nowMs, 0);

  const Reading quiet = Read(c.reader, c.com, 0);
  EXPECT_EQ(quiet.printed, "failed!\n");
  EXPECT_EQ(quiet.available, 1);
}

INSTANTIATE_TEST_SUITE_P(Readers, InvalidPort,
                         testing::Values(PortCase{"PulsedNoBaseAddress", ReadDcfClockPulsed, 2, 0},
                                         PortCase{"PulsedComZero", ReadDcfClockPulsed, 0, 0x2F8},
                                         PortCase{"PulsedComFive", ReadDcfClockPulsed, 5, 0x2F8},
                                         PortCase{"SerialNoBaseAddress", ReadDcfClockSerial, 2, 0},
                                         PortCase{"SerialComZero", ReadDcfClockSerial, 0, 0x2F8},
                                         PortCase{"SerialComFive", ReadDcfClockSerial, 5, 0x2F8}),
                         CaseName());

// A record of the serial clock: hour, minute, second as digits, eight bytes
// not read, the status byte, a carriage return.
std::string Record(const std::string& time, int status, char last = '\r') {
  return time + "DCF77 ok" + std::string(1, static_cast<char>(status)) + std::string(1, last);
}

TEST(SerialClock, SetsTheUartTo300BaudWithTwoStopBitsAndBreak) {
  FakeSerialPorts ports;
  ports.Receive(1, 0, "\r\r" + Record("123456", 0x03));
  (void)Read(ReadDcfClockSerial, 1, 1);
  // Latch on; divisor 384 = 01 80h; latch off, 8 bits, 2 stop bits, break;
  // OUT2 with DTR and RTS off.
  const std::vector<std::pair<int, int>> expected = {{3, 0x80}, {0, 0x80}, {1, 0x01}, {3, 0x47}, {4, 0x08}};
  EXPECT_EQ(ports.WritesOf(1), expected);
}

struct RecordCase {
  std::string name;
  std::string record;
  int result, hour, minute, second, flag;
  std::string printed;
};

class SerialRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(SerialRecord, IsCheckedAndRead) {
  const RecordCase& c = GetParam();
  FakeSerialPorts ports;
  // The clock is found in the middle of a record.
  ports.Receive(3, 0, "56\x03\r" + Record("123455", 0x03) + c.record);
  const Reading r = Read(ReadDcfClockSerial, 3, 1);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.printed, c.printed);
  EXPECT_EQ(r.available, 1);
  EXPECT_EQ(r.hour, c.hour);
  EXPECT_EQ(r.minute, c.minute);
  EXPECT_EQ(r.second, c.second);
  EXPECT_EQ(r.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Status, SerialRecord,
    testing::Values(RecordCase{"BothReceptionsGood", Record("123456", 0x03), 1, 12, 34, 56, 0, ""},
                    RecordCase{"FlagSet", Record("123456", 0x0B), 1, 12, 34, 56, 8, ""},
                    RecordCase{"FlagAmongOtherBits", Record("000000", 0xFF), 1, 0, 0, 0, 8, ""},
                    RecordCase{"BlanksAndNonDigits", Record(" 7 8x9", 0x03), 1, 7, 8, 0, 0, ""},
                    RecordCase{"ReceptionFailed", Record("123456", 0x02), 0, -1, -1, -1, -1,
                               "failed!\nWARNING: Reception of DCF-77 time signal failed!\n"},
                    RecordCase{"LastReceptionFailed", Record("123456", 0x01), 0, -1, -1, -1, -1,
                               "failed!\nWARNING: The last reception of the DCF-77 time signal failed!\n"},
                    RecordCase{"NoCarriageReturnAtTheEnd", Record("123456", 0x03, '\n'), 0, -1, -1, -1, -1,
                               "failed!\nWARNING: Inconsistent data from external DCF clock!\n"}),
    CaseName());

TEST(SerialClock, RecordsArrivingAt300BaudAreRead) {
  FakeSerialPorts ports;
  // 300 baud with 8 data bits and 2 stop bits: 11 bits, 36.7 ms a byte.
  ports.Receive(1, 5, "4\x03\r" + Record("235958", 0x03) + Record("235959", 0x0B), 37);
  const Reading r = Read(ReadDcfClockSerial, 1, 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 59);
  EXPECT_EQ(r.second, 59);
  EXPECT_EQ(r.flag, 8);
}

struct SilenceCase {
  std::string name;
  std::string bytes;
  int verbose;
  std::string printed;
  int available;
  long elapsedMs;
};

class SerialSilence : public testing::TestWithParam<SilenceCase> {};

TEST_P(SerialSilence, EndsAfter300Polls) {
  const SilenceCase& c = GetParam();
  FakeSerialPorts ports;
  ports.Receive(1, 0, c.bytes);
  const Reading r = Read(ReadDcfClockSerial, 1, c.verbose);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.printed, c.printed);
  EXPECT_EQ(r.available, c.available);
  EXPECT_EQ(ports.nowMs, c.elapsedMs);
  ExpectOutputsUnwritten(r);
}

// Virtual time: 10 ms per empty poll.  Nothing: 300 empty polls.  One
// return: 1 poll with data, 299 empty.  A short record: 2 polls to the
// second return, then 10 with data and 290 empty.
INSTANTIATE_TEST_SUITE_P(
    Reader, SerialSilence,
    testing::Values(SilenceCase{"NothingVerbose", "", 1,
                                "failed!\nWARNING: No data from external DCF clock!\n", 0, 3000},
                    SilenceCase{"NothingQuiet", "", 0, "failed!\n", 1, 3000},
                    SilenceCase{"OneReturn", "\r", 1,
                                "failed!\nWARNING: Inconsistent data from external DCF clock!\n", 0, 2990},
                    SilenceCase{"ShortRecordKeepsTheClock", "\r\r1234567890", 1,
                                "failed!\nWARNING: Inconsistent data from external DCF clock!\n", 1, 2900}),
    CaseName());

// A clock that has sent one record a second for the 20 s before the
// reading, and goes on: the reading drops what came before it, synchronises
// on the ends of the records of 20 s and 21 s and reads the record of 22 s
// (the record of 2 s, were the old records read).
TEST(SerialClock, RecordsThatCameBeforeTheReadingAreDropped) {
  FakeSerialPorts ports;
  for (int s = 0; s < 24; ++s) {
    const std::string second = {static_cast<char>('0' + s / 10), static_cast<char>('0' + s % 10)};
    ports.Receive(1, 1000L * s, Record("1200" + second, 0x03), 37);
  }
  ports.nowMs = 20000;
  const Reading r = Read(ReadDcfClockSerial, 1, 1);
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.hour, 12);
  EXPECT_EQ(r.minute, 0);
  EXPECT_EQ(r.second, 22);
  EXPECT_EQ(ports.discards[0], 1);
}

// Seconds from the time of a reading to now on the system clock (UTC),
// folded into half a day either way.
double SecondsBehind(const Reading& r) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double secondsOfDay =
      std::fmod(std::chrono::duration_cast<std::chrono::duration<double>>(now).count(), 86400.0);
  double behind = secondsOfDay - (r.hour * 3600 + r.minute * 60 + r.second);
  if (behind > 43200.0) behind -= 86400.0;
  if (behind <= -43200.0) behind += 86400.0;
  return behind;
}

// A clock (python3-serial on the far terminal) sends the record of each
// second of the system clock as the second begins.  The port stays open
// between two readings, while the terminal keeps what comes; each reading
// must still give the clock's time within 1.5 s.  The second reading starts
// 6 s after the first one ended: one that read the waiting records instead
// (the ends of the first two to synchronise on, then the third) would give
// the record of 3 s after the first reading, 6 - 3 = 3 s behind the clock,
// twice the bound; a gap of 4 s or less would leave it within the bound.
TEST(RealSerialClock, EachReadingGivesTheClocksNewestRecord) {
  LinkedComPort com1;
  if (!com1.Installed()) GTEST_SKIP() << "socat is not installed";
  ASSERT_TRUE(com1.Ready());
  const auto peer = com1.StartPeer("clock", {"300", "0b"});
  std::string line;
  ASSERT_TRUE(peer->ReadLine(&line, 10000)) << "python3-serial is needed (scripts/install-deps)";
  ASSERT_EQ(line, "ready");

  for (int reading = 0; reading < 2; ++reading) {
    if (reading > 0) std::this_thread::sleep_for(std::chrono::seconds(6));
    const Reading r = Read(ReadDcfClockSerial, 1, 1);
    const double behind = SecondsBehind(r);
    std::cout << "reading " << reading << ": " << behind << " s behind the clock\n";
    EXPECT_EQ(r.printed, "") << "reading " << reading;
    EXPECT_EQ(r.result, 1) << "reading " << reading;
    EXPECT_EQ(r.flag, 8) << "reading " << reading;
    EXPECT_LE(std::fabs(behind), 1.5) << "reading " << reading << ": " << r.hour << ":" << r.minute << ":"
                                      << r.second << " is " << behind << " s behind the clock";
  }
  peer->CloseInput();
  EXPECT_EQ(peer->Wait(5000), 0);
}

}  // namespace
