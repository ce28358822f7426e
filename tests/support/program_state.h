// The whole program back at program start, for the test programs: every
// module's state, cache, allocator and hook, and the shared settings.  The
// test programs' main (test_main.cpp) calls it before and after every test,
// so that no test sees what another one left behind.
#pragma once

void ResetProgramState();
