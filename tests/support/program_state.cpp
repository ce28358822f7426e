#include "support/program_state.h"

#include <cstdlib>

#include "calibration/calibration.h"
#include "common/globals.h"
#include "ephemeris/planet_series.h"
#include "platform/printer.h"
#include "platform/system_clock.h"
#include "platform/uart.h"
#include "station/bmp8.h"
#include "station/precision_timer.h"
#include "station/serial_output.h"
#include "station/speaker_break_disk.h"
#include "support/module_reset.h"
#include "tool/console/keys.h"
#include "tool/console/messages.h"

void ResetProgramState() {
  // The console: the program's end and the screen dump numbers.
  EndProgramExit = std::exit;
  ScreenDumpCounter = 0;

  // Calibration: tables, caches, work arrays and allocators of every module,
  // and the fit counter that the caches compare.
  ResetCalibrationModules();
  PlateFitCount = 0;

  // Ephemeris: the planetary term buffer.
  FreePlanetTerms();

  // Station devices and image files.
  ResetPrecisionTimer();
  ResetSerialOutput();
  ResetSpeakerBreakDisk();
  Bmp8Allocate = std::malloc;

  // Platform: the clock's offset, the printer stream, the serial devices.
  ResetClockOffset();
  ResetPrinters();
  ResetSerialPorts();

  ResetSharedSettings();
}
