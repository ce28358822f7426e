// The kestrix tool: from a camera's reference star file to one line that
// outlines the camera's field of view in azimuth and altitude.
#pragma once

// argc, argv: the command line, program name included:
//   kestrix reffile [refimage] [txtfile]
// Runs the operator dialog, reads and calibrates the reference star file and
// appends the field-of-view line to txtfile ("Kestrix.txt" by default), from
// the frame border or, with a reference image, from the operator's marks.
// Returns 0, or -1 on every error (nothing is then written to txtfile).
int RunKestrix(int argc, char** argv);
