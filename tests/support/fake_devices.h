// Scriptable stand-ins for the station's devices, installed through the
// platform's providers for the life of the object (one of each kind at a
// time):
//   FakeSerialPorts  the four UARTs and the delay, on a virtual clock in ms:
//                    every register write is logged with its time, received
//                    bytes arrive at set times (and are discarded once
//                    they have arrived), the modem status is set by
//                    the test or by a pulsed DCF clock on DCD;
//   FakeTimerChip    scripted readings (tick word, count high, count low),
//                    writes logged;
//   FakeClock, FakePrinter, FakeDisk  plain values; the disk counts the
//                    write-backs asked of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/system_clock.h"
#include "platform/timer_chip.h"
#include "platform/uart.h"

// Installs the provider of a fake through `install` for the life of the
// fake; `instance_` lets the provider's plain functions find it.
template <class Fake, class Provider, void (*install)(const Provider*)>
class InstalledFake {
 public:
  InstalledFake(const InstalledFake&) = delete;
  InstalledFake& operator=(const InstalledFake&) = delete;

 protected:
  explicit InstalledFake(const Provider* provider) {
    instance_ = static_cast<Fake*>(this);
    install(provider);
  }
  ~InstalledFake() {
    install(nullptr);
    instance_ = nullptr;
  }
  static inline Fake* instance_ = nullptr;
};

// One register write of a fake UART.
struct UartWriteRecord {
  int com;
  int reg;
  int value;
  long timeMs;  // virtual time of the write
  bool operator==(const UartWriteRecord&) const = default;
};

class FakeSerialPorts : public InstalledFake<FakeSerialPorts, UartProvider, SetUartProvider> {
 public:
  FakeSerialPorts() : InstalledFake(&kUart) { SetDelayProvider(&kDelay); }
  ~FakeSerialPorts() { SetDelayProvider(nullptr); }

  // I/O base address of COM n as the BIOS reports it; 0 = no such port.
  int base[MaxComPort] = {StandardComBase[0], StandardComBase[1], StandardComBase[2], StandardComBase[3]};
  // Virtual time, ms; DelayMs advances it.
  long nowMs = 0;
  std::vector<UartWriteRecord> writes;
  // Modem status register of each port while no pulsed clock drives DCD.
  int modemStatus[MaxComPort] = {};
  int modemStatusReads[MaxComPort] = {};

  // Bytes that arrive at COM com: the first at atMs, each next one
  // gapMs later.
  void Receive(int com, long atMs, const std::string& bytes, long gapMs = 0) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      incoming_[com - 1].push_back(
          {atMs + static_cast<long>(i) * gapMs, static_cast<unsigned char>(bytes[i])});
    }
  }

  // A pulsed clock on COM com: at each rise of DTR while RTS is on it shows
  // its next bit on DCD (bit 1: DCD off, bit 0: DCD on); after the last bit
  // DCD stays as it is.
  void AttachPulsedClock(int com, std::vector<int> bits) {
    clockBits_[com - 1] = std::move(bits);
    nextBit_[com - 1] = 0;
  }

  // Calls of UartDiscardInput per port.  Each drops the bytes that arrived
  // before the present moment (earlier than nowMs); a byte due now comes
  // with what follows.
  int discards[MaxComPort] = {};

  // Register writes of one port, without their times.
  std::vector<std::pair<int, int>> WritesOf(int com) const {
    std::vector<std::pair<int, int>> result;
    for (const UartWriteRecord& w : writes) {
      if (w.com == com) result.emplace_back(w.reg, w.value);
    }
    return result;
  }

  int ModemControl(int com) const { return modemControl_[com - 1]; }

 private:
  struct Arrival {
    long atMs;
    int byte;
  };

  static int Base(int com) { return instance_->base[com - 1]; }

  static int Read(int com, int reg) {
    FakeSerialPorts& self = *instance_;
    const int i = com - 1;
    std::deque<Arrival>& queue = self.incoming_[i];
    const bool ready = !queue.empty() && queue.front().atMs <= self.nowMs;
    switch (reg) {
      case UartData:
        if (ready) {
          self.lastByte_[i] = queue.front().byte;
          queue.pop_front();
        }
        return self.lastByte_[i];
      case UartLineControl:
        return self.lineControl_[i];
      case UartModemControl:
        return self.modemControl_[i];
      case UartLineStatus:
        return 0x60 | (ready ? LineStatusDataReady : 0);
      case UartModemStatus:
        ++self.modemStatusReads[i];
        return self.modemStatus[i];
      default:
        return 0;
    }
  }

  static void Write(int com, int reg, int value) {
    FakeSerialPorts& self = *instance_;
    const int i = com - 1;
    self.writes.push_back({com, reg, value, self.nowMs});
    if (reg == UartLineControl) self.lineControl_[i] = value;
    if (reg != UartModemControl) return;
    const bool dtrRises = (self.modemControl_[i] & ModemControlDtr) == 0 && (value & ModemControlDtr) != 0;
    self.modemControl_[i] = value;
    std::vector<int>& bits = self.clockBits_[i];
    if (dtrRises && (value & ModemControlRts) != 0 && self.nextBit_[i] < bits.size()) {
      self.modemStatus[i] = bits[self.nextBit_[i]++] != 0 ? 0 : ModemStatusDcd;
    }
  }

  static void Discard(int com) {
    FakeSerialPorts& self = *instance_;
    ++self.discards[com - 1];
    std::deque<Arrival>& queue = self.incoming_[com - 1];
    while (!queue.empty() && queue.front().atMs < self.nowMs) queue.pop_front();
  }

  static void Delay(int milliseconds) { instance_->nowMs += milliseconds; }

  static constexpr UartProvider kUart{Base, Read, Write, Discard};
  static constexpr DelayProvider kDelay{Delay};

  std::deque<Arrival> incoming_[MaxComPort];
  int lastByte_[MaxComPort] = {};
  int lineControl_[MaxComPort] = {};
  int modemControl_[MaxComPort] = {};
  std::vector<int> clockBits_[MaxComPort];
  std::size_t nextBit_[MaxComPort] = {};
};

class FakeTimerChip : public InstalledFake<FakeTimerChip, TimerChipProvider, SetTimerChipProvider> {
 public:
  FakeTimerChip() : InstalledFake(&kChip) {}

  // The readings in order; a reading ends with its tick word, and the last
  // one stands once the script is used up.
  std::vector<TimerChipReading> readings;
  // Port writes (port, value) in order.
  std::vector<std::pair<int, int>> writes;

  // 1: the readings are taken as one sample each (as the platform's chip
  // reads); 0: as a real chip's, which may race at a reload.
  int atomicReadings = 0;

  // A reading taken as TimerChipReadingAt(value) gives it: a clock counter
  // value V.
  void PushValue(std::uint32_t value) { readings.push_back(TimerChipReadingAt(value)); }

 private:
  const TimerChipReading& Current() const {
    return readings[next_ < readings.size() ? next_ : readings.size() - 1];
  }

  static int Read(int port) {
    FakeTimerChip& self = *instance_;
    if (port != TimerChannel0Port) return 0xFF;
    const bool high = self.highNext_;
    self.highNext_ = !high;
    return high ? self.Current().high : self.Current().low;
  }
  static void Write(int port, int value) { instance_->writes.emplace_back(port, value); }
  static int Ticks() {
    FakeTimerChip& self = *instance_;
    const int ticks = self.Current().ticks;
    ++self.next_;
    return ticks;
  }
  static void Interrupts(int /*enabled*/) {}
  static int Atomic() { return instance_->atomicReadings; }

  static constexpr TimerChipProvider kChip{Read, Write, Ticks, Interrupts, Atomic};

  std::size_t next_ = 0;
  bool highNext_ = false;
};

class FakeClock : public InstalledFake<FakeClock, ClockProvider, SetClockProvider> {
 public:
  FakeClock() : InstalledFake(&kClock) {}

  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int year = 2021, month = 2, day = 9;
  int setCalls = 0;

  void Show(int h, int m, int s, int cs) {
    hour = h;
    minute = m;
    second = s;
    hundredths = cs;
  }

 private:
  static void GetTime(int* h, int* m, int* s, int* cs) {
    *h = instance_->hour;
    *m = instance_->minute;
    *s = instance_->second;
    *cs = instance_->hundredths;
  }
  static int SetTime(int h, int m, int s, int cs) {
    ++instance_->setCalls;
    instance_->Show(h, m, s, cs);
    return 0;
  }
  static void GetDate(int* y, int* m, int* d) {
    *y = instance_->year;
    *m = instance_->month;
    *d = instance_->day;
  }

  static constexpr ClockProvider kClock{GetTime, SetTime, GetDate};
};

class FakePrinter : public InstalledFake<FakePrinter, PrinterProvider, SetPrinterProvider> {
 public:
  FakePrinter() : InstalledFake(&kPrinter) {}

  int status = PrinterNotBusy | PrinterSelected;
  std::vector<int> initialised;  // printer numbers, one per initialisation
  std::string printed;

 private:
  static int Initialise(int printer) {
    instance_->initialised.push_back(printer);
    return instance_->status;
  }
  static void Write(const char* text) { instance_->printed += text; }

  static constexpr PrinterProvider kPrinter{Initialise, Write};
};

class FakeDisk : public InstalledFake<FakeDisk, DiskProvider, SetDiskProvider> {
 public:
  FakeDisk() : InstalledFake(&kDisk) {}

  bool known = true;  // false: the free space cannot be found
  DiskSpace space{0, 1, 512};
  int flushes = 0;  // write-backs asked for

 private:
  static int Space(DiskSpace* out) {
    if (!instance_->known) return 0;
    *out = instance_->space;
    return 1;
  }
  static void Flush() { ++instance_->flushes; }

  static constexpr DiskProvider kDisk{Space, Flush};
};
