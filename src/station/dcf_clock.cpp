#include "station/dcf_clock.h"

#include "platform/ports.h"
#include "platform/uart.h"
#include "tool/console/messages.h"

namespace {

constexpr int kCarriageReturn = 0x0D;

// Pulsed clock: half a pulse, ms; the synchronisation gives up when its
// counter, raised by 7 per pulse, passes 2000 (at the 286th pulse).
constexpr int kHalfPulseMs = 7;
constexpr int kSearchLimit = 2000;
constexpr int kFrameBits = 32;
constexpr unsigned kSyncPattern = 0x9;  // 1, 0, 0, 1 in order of reception

// Serial clock: polls per phase, ms per empty poll, record length.
constexpr int kMaxPolls = 300;
constexpr int kEmptyPollMs = 10;
constexpr int kRecordLength = 16;
constexpr int kStatusByte = 14;

// Prints "failed!\n" and, with verbose, `warning`; with verbose and
// `clearsAvailable` also clears *clockAvailable.  Returns 0.
int Fail(int verbose, const char* warning, bool clearsAvailable, int* clockAvailable) {
  ReportMessage("failed!\n");
  if (verbose != 0) {
    ReportMessage("%s", warning);
    if (clearsAvailable) *clockAvailable = 0;
  }
  return 0;
}

// The base address of COM com; 0 for a number outside 1 to 4 or a port that
// does not exist.
int ComBase(int com) {
  if (com < 1 || com > MaxComPort) return 0;
  return BiosWord(BiosComBaseWord + 2 * (com - 1));
}

// Read-modify-write of the modem control register: `on` bits set, `off`
// bits cleared, the others kept.
void ChangeModemControl(int base, int on, int off) {
  const int value = PortIn(base + UartModemControl);
  PortOut(base + UartModemControl, (value | on) & ~off);
}

// One pulse of the clock; returns the bit it answers (DCD off: 1).
int Pulse(int base) {
  ChangeModemControl(base, 0, ModemControlDtr);
  DelayMs(kHalfPulseMs);
  ChangeModemControl(base, ModemControlDtr, 0);
  DelayMs(kHalfPulseMs);
  return (PortIn(base + UartModemStatus) & ModemStatusDcd) != 0 ? 0 : 1;
}

// bits: the frame in order of reception; first: index of the units digit's
// most significant bit.  Returns 10 tens + units (digits above 9 as they come).
int FrameValue(const int* bits, int first) {
  int units = 0;
  int tens = 0;
  for (int i = 0; i < 4; ++i) {
    units = units * 2 + bits[first + i];
    tens = tens * 2 + bits[first + 4 + i];
  }
  return 10 * tens + units;
}

// A two-character field as a decimal number: leading blanks skipped, digits
// up to the first other character; 0 when there is none.
int FieldValue(const unsigned char* field) {
  int i = 0;
  while (i < 2 && field[i] == ' ') ++i;
  int value = 0;
  for (; i < 2 && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return value;
}

}  // namespace

int ReadDcfClockPulsed(int com, int verbose, int* hour, int* minute, int* second, int* clockAvailable,
                       int* flag) {
  const int base = ComBase(com);
  if (base == 0) return Fail(verbose, "WARNING: Invalid COM port!\n", true, clockAvailable);

  ChangeModemControl(base, 0, ModemControlDtr);
  ChangeModemControl(base, ModemControlRts, 0);
  ChangeModemControl(base, ModemControlDtr, 0);

  int bits[kFrameBits] = {};
  unsigned lastFour = 0;
  int counter = 0;
  for (;;) {
    const int bit = Pulse(base);
    counter += kHalfPulseMs;
    if (counter > kSearchLimit) {
      Fail(verbose, "WARNING: No signal from external DCF clock!\n", true, clockAvailable);
      ChangeModemControl(base, 0, ModemControlDtr);
      ChangeModemControl(base, 0, ModemControlRts);
      return 0;
    }
    lastFour = ((lastFour << 1) | static_cast<unsigned>(bit)) & 0xF;
    if (lastFour == kSyncPattern) break;
  }
  bits[0] = 1;
  bits[3] = 1;
  for (int i = 4; i < kFrameBits; ++i) bits[i] = Pulse(base);
  ChangeModemControl(base, 0, ModemControlDtr);
  ChangeModemControl(base, 0, ModemControlRts);

  if (bits[4] == 0) {
    return Fail(verbose, "WARNING: The last reception of the DCF-77 time signal failed!\n", false,
                clockAvailable);
  }
  *second = FrameValue(bits, 8);
  *minute = FrameValue(bits, 16);
  *hour = FrameValue(bits, 24);
  *flag = bits[5];
  return 1;
}

int ReadDcfClockSerial(int com, int verbose, int* hour, int* minute, int* second, int* clockAvailable,
                       int* flag) {
  const int base = ComBase(com);
  if (base == 0) return Fail(verbose, "WARNING: Invalid COM port!\n", true, clockAvailable);

  PortOut(base + UartLineControl, 0x80);  // divisor latch on
  PortOut(base + UartData, 0x80);         // divisor 384: 300 baud
  PortOut(base + UartInterruptEnable, 0x01);
  PortOut(base + UartLineControl, 0x47);   // latch off; 8 data bits, 2 stop bits, break on
  PortOut(base + UartModemControl, 0x08);  // OUT2 on, DTR and RTS off
  // The clock sends all the time; what came before this reading is old.
  UartDiscardInput(com);

  // Synchronisation: the record begins after the second carriage return.
  int returns = 0;
  for (int poll = 0; poll < kMaxPolls && returns < 2; ++poll) {
    if ((PortIn(base + UartLineStatus) & LineStatusDataReady) != 0) {
      if (PortIn(base + UartData) == kCarriageReturn) ++returns;
    } else {
      DelayMs(kEmptyPollMs);
    }
  }
  if (returns == 0) return Fail(verbose, "WARNING: No data from external DCF clock!\n", true, clockAvailable);
  if (returns == 1) {
    return Fail(verbose, "WARNING: Inconsistent data from external DCF clock!\n", true, clockAvailable);
  }

  unsigned char record[kRecordLength] = {};
  int received = 0;
  for (int poll = 0; poll < kMaxPolls && received < kRecordLength; ++poll) {
    if ((PortIn(base + UartLineStatus) & LineStatusDataReady) != 0) {
      record[received++] = static_cast<unsigned char>(PortIn(base + UartData));
    } else {
      DelayMs(kEmptyPollMs);
    }
  }
  if (received < kRecordLength || record[kRecordLength - 1] != kCarriageReturn) {
    return Fail(verbose, "WARNING: Inconsistent data from external DCF clock!\n", false, clockAvailable);
  }
  const int status = record[kStatusByte];
  if ((status & 0x01) == 0) {
    return Fail(verbose, "WARNING: Reception of DCF-77 time signal failed!\n", false, clockAvailable);
  }
  if ((status & 0x02) == 0) {
    return Fail(verbose, "WARNING: The last reception of the DCF-77 time signal failed!\n", false,
                clockAvailable);
  }
  *second = FieldValue(record + 4);
  *minute = FieldValue(record + 2);
  *hour = FieldValue(record + 0);
  *flag = status & 0x08;
  return 1;
}
