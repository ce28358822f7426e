/*
 * Zeroes the screen dump counter and clears the screen dump check.
 */
#include "tool/console/keys.h"

#include "support/program_state.h"

void ResetKeysState() {
  ScreenDumpCounter = 0;
  SetScreenDumpCheck(nullptr);
}
