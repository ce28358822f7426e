// The tool's command line and operator dialog: which files a run uses, and
// the camera's name, video norm, station type and colour.
#pragma once

#include "common/values.h"

// One colour the operator can choose: the name shown in the dialog and the
// six hexadecimal digits written into the output line.
struct ColorEntry {
  const char* Name;
  const char* Code;
};

inline constexpr int ColorCount = 18;
extern const ColorEntry ColorTable[ColorCount];

// Default output file of the field-of-view line.
inline constexpr const char* DefaultOutputFileName = "Kestrix.txt";

// Run state of the tool, held for the whole run.
struct ToolRun {
  const char* RefFileName;    // first argument: the reference star file
  const char* ImageFileName;  // the reference image, or nullptr for the frame border
  const char* OutputFileName;
  char CameraName[TextBufferSize];  // one line of the operator, without its line end
  char StationType;                 // 'f' permanent, '7' temporary station
  int ColorIndex;                   // 0 to ColorCount - 1, into ColorTable
};

// Called first by the tool; does nothing in this program.
void StartupHook();

// The four lines of the usage text.
void PrintUsage();

// Tells that the input ended while a key was awaited; the message may cut
// a prompt line, hence its leading line end.  It ends the run, so while the
// log files hold the screen's output it also goes to the person's standard
// error (PrintEndingMessage).
void ReportEndOfInput();

// Prints "Press any key ... " (as PrintEndingMessage), waits for one key
// (none at the end of the input) and returns -1, the result of a failed run.
int PressAnyKeyAndFail();

// argc, argv: the command line, 2 to 4 arguments with the program name.
// Sets the file names of `run`: two arguments write "Kestrix.txt"; with three
// the second is the image when it ends in "bmp" in any letter case (no dot
// needed), else the output file; with four the image and the output file
// come in this order.  Returns 0 (after a message) when a file name is
// longer than the 255 characters that the system's name buffers hold.
int ChooseFileNames(int argc, char** argv, ToolRun* run);

// Asks for camera name, video norm (sets ImageWidth and ImageHeight), station
// type and colour, and sets OperationMode and EveningDateFlag to 0.  Returns 1,
// or 0 (after a message) when the input ends while a key is awaited.
int RunDialog(ToolRun* run);
