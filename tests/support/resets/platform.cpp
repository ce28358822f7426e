/*
 * Resets each platform module in turn: terminal mode, ending actions and held signals, clock
 * offset, printers and serial ports.
 */
#include "platform/ending_signals.h"
#include "platform/printer.h"
#include "platform/system_clock.h"
#include "platform/terminal_mode.h"
#include "platform/uart.h"
#include "support/program_state.h"

void ResetPlatformState() {
  ResetTerminalMode();
  ResetEndingActions();
  ReleaseEndingSignalsHeldUntilExit();
  ResetClockOffset();
  ResetPrinters();
  ResetSerialPorts();
}
