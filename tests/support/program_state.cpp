// ResetProgramState of one test program, compiled into each with
// KESTRIX_TEST_RESETS_<MODULE> defined for every module the program links:
// the upper layers first, the shared settings last.
#include "support/program_state.h"

void ResetProgramState() {
#ifdef KESTRIX_TEST_RESETS_TOOL
  ResetToolState();
#endif
#ifdef KESTRIX_TEST_RESETS_KEYS
  ResetKeysState();
#endif
#ifdef KESTRIX_TEST_RESETS_STATION
  ResetStationState();
#endif
#ifdef KESTRIX_TEST_RESETS_EPHEMERIS
  ResetEphemerisState();
#endif
#ifdef KESTRIX_TEST_RESETS_CALIBRATION
  ResetCalibrationState();
#endif
#ifdef KESTRIX_TEST_RESETS_PLATFORM
  ResetPlatformState();
#endif
#ifdef KESTRIX_TEST_RESETS_MESSAGES
  ResetMessagesState();
#endif
#ifdef KESTRIX_TEST_RESETS_COMMON
  ResetCommonState();
#endif
}
