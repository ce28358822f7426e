// The files of one run of the tool: the reference star file, the image, the
// output file and the log files of the marking.  A screen dump never goes
// into one of them, the line goes into none but the output file, and a log
// file is none of the others; each test holds under whatever name or link
// the file is reached.
#pragma once

#include <string>

#include "tool/console/log_files.h"
#include "tool/dialog.h"

// Where a file name leads: the file that it names, links followed, or, when
// there is none, the path at which a file created under the name would
// stand (links followed as far as they go, the directory made absolute).
struct FileLocation {
  bool exists;        // a file is there
  FileIdentity file;  // that file, when it exists
  std::string path;   // where it would be created, when it does not exist
};

// name: a file name, relative to the current directory or absolute.
FileLocation LocateFile(const char* name);

// True when both lead to the same existing file or to the same place for a
// new one.
bool SameLocation(const FileLocation& a, const FileLocation& b);

// Kinds of the run's files, to combine with |.
inline constexpr int RunInputs = 1;  // the reference star file and the image
inline constexpr int RunOutput = 2;
inline constexpr int RunLogs = 4;  // the two log files of the marking

// Most identities that RunFileIdentities gives.
inline constexpr int MaxRunFileIdentities = 7;

// extension: ".out" or ".err".  Path of that log file of the marking in
// DataDirectory.
std::string MarkingLogPath(const char* extension);

// run: the file names chosen from the command line.  Remembers the run's
// files for the tests below: the names (log files only with an image, in
// DataDirectory) and the inputs as they are now.
void SetRunFiles(const ToolRun& run);

// Forgets the run's files, as at program start (no run yet).
void ResetRunFiles();

// Fills `files` (room for MaxRunFileIdentities) with the identities of the
// run's existing files of `kinds`: each as its name leads now, and the inputs
// also as they were at SetRunFiles.  Returns their count.
int RunFileIdentities(int kinds, FileIdentity* files);

// True when `file` is one of the run's files of `kinds`.
bool IsRunFile(const FileIdentity& file, int kinds);

// True when `name` leads to one of the run's files, or to the place where
// the output file or a log file would be created.
bool LeadsToRunFile(const char* name);
