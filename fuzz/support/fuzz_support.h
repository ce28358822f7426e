// Shared pieces of the fuzz targets: checks that end the run with a report,
// a program end that ends only the call, and a private scratch directory.
//
// Every target defines LLVMFuzzerTestOneInput.  It is built twice: against
// libFuzzer in the fuzz preset, and against replay_main.cpp in the ordinary
// presets, where it runs the committed corpus as a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A broken invariant of the reader: printed, then abort(), so that libFuzzer
// keeps the input as a crash and the replay test fails.
#define FUZZ_CHECK(condition)                                            \
  do {                                                                   \
    if (!(condition)) ::FuzzCheckFailed(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// Thrown by EndProgram in the fuzz targets (the support puts its own
// function into EndProgramExit before any input runs): the ends of the
// program that the system makes on purpose (a singular plate fit, an
// allocation that GAUSSJ cannot make) end the call under test, not the
// fuzzing process.
struct ProgramEnded {
  int status;
};

// Runs call(); true when it returned, false when it ended the program
// (then *status holds the status EndProgram was given).  Blocks that the
// abandoned call had allocated and not freed are not reported as leaks:
// nobody can free them, as nobody could in the ended program.
template <typename Call>
bool ReturnsBeforeProgramEnd(Call&& call, int* status);

// Standard output is the reports' (the reader's progress lines and
// calibration report); they go to /dev/null so that the fuzzer's own lines
// stay readable.  Call once at start.
void SilenceStandardOutput();

// A fresh directory for the files of one fuzzing process, removed at exit.
const std::string& ScratchDirectory();

// Writes `size` bytes to `path`, replacing the file.
void WriteInputFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// The whole content of the file at `path`; empty when it cannot be read.
std::vector<std::uint8_t> FileContents(const std::string& path);

// Number of entries of `directory` besides "." and "..": the files that the
// calls under test leave there.
int DirectoryEntryCount(const std::string& directory);

// Whether every pixel of the image is 0 or 255, the background and the marks
// that the calibration's drawings use.
bool IsBlackAndWhite(const std::uint8_t* image, std::size_t size);

// Allocation tracking behind ReturnsBeforeProgramEnd.
void BeginTrackedCall();
void EndTrackedCall(bool programEnded);

template <typename Call>
bool ReturnsBeforeProgramEnd(Call&& call, int* status) {
  BeginTrackedCall();
  try {
    call();
  } catch (const ProgramEnded& end) {
    EndTrackedCall(true);
    *status = end.status;
    return false;
  }
  EndTrackedCall(false);
  return true;
}
