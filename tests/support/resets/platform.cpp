#include "platform/printer.h"
#include "platform/system_clock.h"
#include "platform/uart.h"
#include "support/program_state.h"

void ResetPlatformState() {
  ResetClockOffset();
  ResetPrinters();
  ResetSerialPorts();
}
