/*
 * Reads, installs and builds the SIGINT action through sigaction, giving 1 on success and 0 on
 * failure.
 */
#include "platform/ctrl_break.h"

int GetBreakVector(BreakVector* vector) { return sigaction(SIGINT, nullptr, &vector->action) == 0 ? 1 : 0; }

int SetBreakVector(const BreakVector* vector) {
  return sigaction(SIGINT, &vector->action, nullptr) == 0 ? 1 : 0;
}

BreakVector BreakVectorOf(void (*handler)(int)) {
  BreakVector vector{};
  vector.action.sa_handler = handler;
  sigemptyset(&vector.action.sa_mask);
  // Interrupted system calls resume after the handler instead of failing with EINTR.
  vector.action.sa_flags = SA_RESTART;
  return vector;
}
