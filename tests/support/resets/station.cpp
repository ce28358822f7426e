/*
 * Resets the station timer, serial output and speaker state, and restores Bmp8Allocate to
 * std::malloc.
 */
#include <cstdlib>

#include "station/bmp8.h"
#include "station/precision_timer.h"
#include "station/serial_output.h"
#include "station/speaker_break_disk.h"
#include "support/program_state.h"

void ResetStationState() {
  ResetPrecisionTimer();
  ResetSerialOutput();
  ResetSpeakerBreakDisk();
  Bmp8Allocate = std::malloc;
}
