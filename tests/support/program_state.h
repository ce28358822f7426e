// A test program's modules back at program start: every state, cache,
// allocator and hook of each module that the program links (the shared
// settings among them, with common).  The test programs' main (test_main.cpp) calls
// ResetProgramState before and after every test, so that no test sees what
// another one left behind.
//
// Each module's reset lies in support/resets/<module>.cpp, a library that
// links that module alone; ResetProgramState (program_state.cpp) is built
// into each test program with the modules it links named by
// KESTRIX_TEST_RESETS_<MODULE> (tests/CMakeLists.txt), so that a test
// program links no module for the sake of its resets.
#pragma once

void ResetProgramState();

// One module each.
void ResetToolState();         // the run's files
void ResetKeysState();         // the screen dump numbers and their check
void ResetStationState();      // station devices and image files
void ResetEphemerisState();    // the planetary term buffer
void ResetCalibrationState();  // tables, caches, work arrays, allocators, fit counter
void ResetPlatformState();     // the clock's offset, the printer stream, the serial devices, raw mode, the ending actions
                               // and the held signals
void ResetMessagesState();     // the program's end
void ResetCommonState();       // the shared settings
