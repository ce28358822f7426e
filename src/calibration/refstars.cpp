// Placeholder until the reference star reader is merged: every reading call
// fails with a message, so that the tool links and its dialog can be run.
#include "calibration/refstars.h"

#include "tool/console/messages.h"

int InitRefStars(PlateSolution* /*record*/, std::uint8_t* /*image*/, int /*mode*/) {
  ReportMessage("\nERROR: The reference star reader is not available in this build.\n");
  return 0;
}
