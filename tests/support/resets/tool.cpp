/*
 * Resets run file state between tests through ResetRunFiles.
 */
#include "tool/run_files.h"

#include "support/program_state.h"

void ResetToolState() { ResetRunFiles(); }
