#include "tool/console/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/globals.h"
#include "tool/console/cp437.h"

namespace {

// The formatting of every message function: into MessageBuffer, cut to it.
__attribute__((format(printf, 1, 0))) void FormatInto(const char* format, std::va_list args) {
  std::vsnprintf(MessageBuffer, sizeof MessageBuffer, format, args);
}

}  // namespace

void FormatMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
}

void PrintMessage() { WriteMessageText(MessageBuffer, stdout); }

void ReportMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  FormatInto(format, args);
  va_end(args);
  PrintMessage();
}

ProgramEndHook EndProgramExit = std::exit;

void EndProgram(int status) {
  std::fflush(stdout);
  EndProgramExit(status);
  // A hook that returned does not keep the program running.
  std::exit(status);
}
