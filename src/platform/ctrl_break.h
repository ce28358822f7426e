// The Ctrl-Break vector: on Linux the action of SIGINT, which the terminal
// sends for Ctrl-C (and Ctrl-Break).
#pragma once

#include <signal.h>

// An installed action, kept whole (handler, flags and mask) so that it can
// be put back exactly.
struct BreakVector {
  struct sigaction action;
};

// vector: out, the action installed now.  Returns 1, or 0 on failure.
int GetBreakVector(BreakVector* vector);

// Installs `vector`.  Returns 1, or 0 on failure.
int SetBreakVector(const BreakVector* vector);

// handler: called for each Ctrl-Break; returns the action that calls it
// (interrupted system calls restart, no signal blocked in it).
BreakVector BreakVectorOf(void (*handler)(int));
