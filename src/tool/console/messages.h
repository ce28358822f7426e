// The message printer: library modules format their text into MessageBuffer
// and hand it to PrintMessage, which decides where it goes (standard output).
//
// Protocol: one message is one format-and-print pair; progress lines end with
// " ... " and are completed later by "ok!\n" or "failed!\n"; errors begin with
// "ERROR: " and warnings with "WARNING: " (after a "\n" when they may cut an
// unfinished progress line).  The buffer is never cleared between messages.
#pragma once

#include "common/allocation.h"

// Formats into MessageBuffer, replacing its text.  The result is cut to the
// buffer (255 characters and the terminating zero); it never overflows.
void FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text in MessageBuffer to standard output unchanged, except that
// code page 437 bytes above 127 (0xF8 is the degree sign) become UTF-8;
// names in the text that the person typed in UTF-8 stay as typed (see
// MessageTextToUtf8).  Adds no newline and leaves the buffer as it is.
void PrintMessage();

// FormatMessage followed by PrintMessage.
void ReportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the program with `status` (-1 gives the exit status 255), after
// flushing standard output: through EndProgramExit, and with std::exit
// should that return.
[[noreturn]] void EndProgram(int status);

// What EndProgram ends the program with; std::exit at program start.
extern ProgramEndHook EndProgramExit;
