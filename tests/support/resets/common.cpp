/*
 * Resets the shared settings between tests through ResetSharedSettings.
 */
#include "common/globals.h"
#include "support/program_state.h"

void ResetCommonState() { ResetSharedSettings(); }
