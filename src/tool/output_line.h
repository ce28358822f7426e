// The output file of the field-of-view line: a run's line stands in the file
// whole or not at all.  The line is built in memory and appended with one
// write when the run ends well; the file is opened, or created, only for
// that write, so that a run that ends any other way (an error, Ctrl-C, a
// signal, a lost display) leaves the file as it was and a missing output
// file missing.  A file created for a write that then fails is removed
// again, and so is one that a signal finds still empty: the ending signals
// are held from the creating open until the file is noted for removal.  A
// new file stays empty only when SIGKILL, which cannot be held, comes
// between the creating open and the write, when a fault (ending_signals.h)
// comes at the instant of the creating open, or when a signal comes while
// another program holds the file's lock for longer than the ending run
// waits for it (about 2 s, AbandonOutputFile).
//
// From just before the line's write (for a FIFO or a device, whose write
// may wait for long: from just after it) until the program ends, the ending
// signals that can wait are held (HoldEndingSignalsUntilExit): one that
// comes then is never taken once the line is written, and the run ends with
// its own status, 0.  A run that a signal ends has therefore not written its
// line, unless SIGKILL or a fault, which cannot wait, ended it.  SIGKILL can
// also cut the write: the kernel stops a write into a file only at a
// multiple of 4,096 bytes of the file, so a line that reaches across one may
// be left in part.
//
// Several runs may append to one file at once: each append, and the roll-back
// of a failed one, happens under an exclusive lock of the file (flock), so
// that a roll-back only ever takes this run's bytes off again.
#pragma once

#include <string>

struct OutputFile {
  const char* name;     // the name as given
  int descriptor;       // open from AppendOutputLine to CloseOutputFile; else -1
  std::string created;  // where AppendOutputLine created the file; empty when it existed or holds the line
};

// What AppendOutputLine gives when the file that it opened is one of the
// run's inputs or log files (run_files.h).
inline constexpr int OutputRefused = -1;

// name: the output file.  Checks, without opening or creating anything,
// that the line could be appended under `name`: an existing file (links
// followed) must be writable and no directory; for a missing one the
// directory in which it would be created must be writable.  Sets up `file`
// with nothing open.  Returns 1, or 0 with errno set.
int CheckOutputFile(const char* name, OutputFile* file);

// file: checked (CheckOutputFile); line: the whole line with its line end.
// Opens the file for appending, creating it where the name leads when it is
// missing (mode 0666 less the umask), and under the lock makes sure that the
// file opened (device and inode) is none of the run's inputs and log files:
// otherwise nothing is written, a file created here is removed and the
// result is OutputRefused.  When the file's last byte is not a line end
// (and the file can be read), the line gets one before it, in the same
// write.  The write is one write under the lock; when the file cannot take
// all of it (a full disk, a file-size limit), whatever reached the file is
// cut off again.  When the name no longer leads to the open file (another
// run created it and removed it again, empty), the name is opened anew
// first.  Returns 1, 0 when the line could not be written, or OutputRefused.
// The file stays open for CloseOutputFile.  After 1 the ending signals stay
// held until the program ends (see above): the caller closes the file and
// ends without waiting for anything (a key, a write to a terminal or a
// pipe); after 0 or OutputRefused they are as before.
int AppendOutputLine(OutputFile* file, const std::string& line);

// Closes the file when it is open; a file that this run created and that is
// still empty under its name is removed.  Returns 0, or -1 when closing
// failed; the ending signals that AppendOutputLine held are then given back,
// for the report of the failure.
int CloseOutputFile(OutputFile* file);

// For a program that ends where it stands (a lost display, a signal):
// removes the output file as CloseOutputFile would, leaving it open; when
// another program holds the file's lock, it waits for it about 2 s at most
// and else leaves the file.  Async-signal-safe.
void AbandonOutputFile();

// Prints "ERROR: The output file name '<name>' is invalid!" with
// PrintEndingMessage (standard output, and the person's standard error while
// the log files hold standard output): the file cannot be written, or it is
// an input or a log file.
void PrintInvalidOutputName(const char* name);
