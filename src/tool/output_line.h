// The output file of the field-of-view line: a run's line stands in the file
// whole or not at all.  The line is built in memory and appended with one
// write when the run ends well, so that a run that ends any other way (an
// error, Ctrl-C, a signal, a lost display) leaves the file as it was; a file
// that the run created and wrote nothing into is removed again, so that a
// missing output file stays missing.
//
// Several runs may append to one file at once: each append, and the roll-back
// of a failed one, happens under an exclusive lock of the file (flock), so
// that a roll-back only ever takes this run's bytes off again.
#pragma once

#include <string>

struct OutputFile {
  const char* name;  // the name as given
  int descriptor;    // open for appending; -1 once closed
  bool created;      // the file did not exist before this run
};

// name: the output file.  Opens it for appending, creating it when it is
// missing (mode 0666 less the umask); a file created here is removed again
// when a signal ends the program before the file has received a byte.
// Returns 1, or 0 with errno set.
int OpenOutputFile(const char* name, OutputFile* file);

// file: open; line: the whole line with its line end.  Appends the line with
// one write under the lock; when the file cannot take all of it (a full disk,
// a file-size limit), whatever reached the file is cut off again.  When the
// name no longer leads to the open file (another run created it and removed
// it again, empty), the name is opened anew first.  Returns 1, or 0 when the
// line could not be written.
int AppendOutputLine(OutputFile* file, const std::string& line);

// Closes the file; a file that this run created and that is still empty
// under its name is removed.  Returns 0, or -1 when closing failed.
int CloseOutputFile(OutputFile* file);

// For a program that ends where it stands (a lost display): removes the
// output file as CloseOutputFile would, leaving it open.  Async-signal-safe.
void AbandonOutputFile();
