/*
 * Points EndProgramExit back at std::exit after tests replace it.
 */
#include "tool/console/messages.h"

#include <cstdlib>

#include "support/program_state.h"

void ResetMessagesState() { EndProgramExit = std::exit; }
