#include "station/serial_output.h"

#include <cstring>

#include "platform/ports.h"
#include "platform/uart.h"

namespace {

// Address of the BIOS word that holds the selected port's base address; 0
// when no port is selected.  The base itself is read at every access.
int gBaseWord = 0;

// The selected port's base address; 0 when there is none.
int SelectedBase() { return gBaseWord != 0 ? BiosWord(gBaseWord) : 0; }

}  // namespace

void InitComPort(int com) {
  gBaseWord = 0;
  if (com < 1 || com > MaxComPort) return;
  gBaseWord = BiosComBaseWord + 2 * (com - 1);
  const int base = SelectedBase();
  if (base == 0) {
    // No such port: nothing is set up, so nothing may be sent either.
    gBaseWord = 0;
    return;
  }
  PortOut(base + UartInterruptEnable, 0x00);  // all UART interrupts off
  PortOut(base + UartLineControl, 0x80);      // divisor latch on
  PortOut(base + UartData, 0x01);             // divisor 1: 115200 baud
  PortOut(base + UartInterruptEnable, 0x00);
  PortOut(base + UartLineControl, 0x03);   // latch off; 8 data bits, no parity, 1 stop bit
  PortOut(base + UartFifoControl, 0xC7);   // FIFOs on and cleared, trigger at 14 bytes
  PortOut(base + UartModemControl, 0x0B);  // DTR, RTS and OUT2 on
}

void SendComString(int /*com*/, const char* text) {
  if (text == nullptr || SelectedBase() == 0) return;
  const std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (i % 5 == 0) DelayMs(1);
    const int base = SelectedBase();
    if (base == 0) continue;
    PortOut(base + UartData, static_cast<unsigned char>(text[i]));
    // A byte that the port did not take in time (it is still in the
    // transmitter) drops the rest of the text at once: each further byte
    // would wait as long again.  The next text is tried afresh.
    if ((PortIn(base + UartLineStatus) & LineStatusTransmitterEmpty) == 0) return;
  }
}

void ResetSerialOutput() { gBaseWord = 0; }
