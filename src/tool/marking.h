// The field of view marked by the operator on the reference image: the image
// stands in the middle of a 1024 x 768 screen, a cross-hair moves over it
// with the cursor keys, Enter sets a marker and Esc ends the marking.  Every
// marker becomes an azimuth/altitude pair of the field-of-view line.
#pragma once

#include "calibration/calibration.h"
#include "tool/output_line.h"

// Name of the log files of the marking, "Kestrix.out" and "Kestrix.err".
inline constexpr const char* MarkingLogName = "Kestrix";

// record: calibrated, with SiderealTime0h for the observation date;
// imageFileName: the reference image (8-bit one-band BMP of the frame size);
// output: checked (CheckOutputFile); header: the header of the field-of-view
// line (FormatLineHeader).  Redirects standard output and standard error
// into the log files (the caller has checked them with CheckLogFiles),
// shows the image and, after Esc, appends the line (header, one point per
// marker, line end) to output whole with AppendOutputLine, which opens it
// only then; closes output (CloseOutputFile) on every road.  The image's
// headers are checked before the image is read.  The caller keeps the record.  Returns 0, or
// -1 on an error, with nothing written to output and the message in the
// .out log and on the standard error that the run had before the
// redirection (PrintEndingMessage), with "Press any key ... " after it
// where the run waits for a key.  The log files are closed again, and with
// them standard output and standard error, on every road, and those that
// stayed empty are deleted; the caller prints nothing more.  A lost
// display, or a signal that ends the program, also leaves output as it
// was; the run ends there (exit status 255 after the message for the
// display), and log files that stayed empty are deleted.
int MarkFieldOfView(PlateSolution* record, const char* imageFileName, OutputFile* output,
                    const char* header);

// parent: buffer; child: out, the new child; x, y: its top-left pixel in
// the parent; width, height: its size, pixels.  Allocates the child, draws a
// rectangle one pixel outside it into the parent and clears the child to 0.
void AllocFramedChild(long parent, long* child, int x, int y, int width, int height);

// key: key code; x, y: in/out, cursor pixel in the ImageWidth x
// ImageHeight frame.  Moves the cursor by 1 pixel for the cursor-block keys
// and by 10 for the keypad digits 1 to 4 and 6 to 9 (what the cursor block
// gives with Shift), then wraps it round the frame; other keys leave it.
void MoveCursor(int key, int* x, int* y);

// display: the display; name: "KESTRIX".  Called once the display is
// allocated; does nothing in this program.
void DisplayNameHook(long display, const char* name);

// display: the display, once the screen buffer is selected on it; does
// nothing in this program.
void DisplayShowHook(long display);
