#include "calibration/calibration.h"

#include "support/module_reset.h"
#include "support/program_state.h"

void ResetCalibrationState() {
  ResetCalibrationModules();
  // The fit counter that the caches compare.
  PlateFitCount = 0;
}
