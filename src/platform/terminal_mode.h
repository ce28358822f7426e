// Raw mode of the terminal that the console keyboard reads: no line editing,
// no echo, Enter as character 13, Ctrl-C and Ctrl-Z still signals.  The
// former settings come back on every way out: LeaveRawMode, the normal end
// of the program (exit and return from main) and every signal that ends it
// (ending_signals.h) but SIGKILL; Ctrl-Z gives them back while the program
// is stopped.
#pragma once

// fd: a terminal.  Saves its settings and switches it to raw mode; does
// nothing when that terminal is in raw mode already.  Returns 0 when the
// settings cannot be read or changed.
int EnterRawMode(int fd);

// Gives the terminal its saved settings back; does nothing when no
// terminal is in raw mode.
void LeaveRawMode();

// LeaveRawMode, and the next EnterRawMode adds its ending action again, as
// at program start (for a program that cleared the ending actions with
// ResetEndingActions).
void ResetTerminalMode();
