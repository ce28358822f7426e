// Redirection of standard output and standard error into log files while
// graphics hold the screen.
#pragma once

#include <sys/types.h>

// A file as the system knows it, whatever its names or links.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// Checks "<directory>/<name>.out" and "<directory>/<name>.err" (see
// DataFilePath) before OpenLogFiles: each must be missing or a regular file
// that is no symbolic link and none of the `count` files of `files` (the
// run's inputs and output).  Returns 1, or 0 after the message
// "ERROR: The log file '<path>' ..." on standard output.
int CheckLogFiles(const char* directory, const char* name, const FileIdentity* files, int count);

// Prints CheckLogFiles' refusal of the log file `path` that is one of the
// run's files: "ERROR: The log file '<path>' is an input or the output file!"
// on standard output.
void PrintLogFileIsARunFile(const char* path);

// Redirects standard output to "<directory>/<name>.out" and standard error to
// "<directory>/<name>.err" (an empty directory is the current one), each
// created or emptied.  A log name is never followed through a link, and a
// name that is not a regular file is left alone; like a file that cannot be
// created, it loses its stream silently (the stream writes to /dev/null).
// Keeps a duplicate of the standard error it replaces, for
// PrintEndingMessage.
void OpenLogFiles(const char* directory, const char* name);

// Closes both redirected streams and deletes each log file that stayed
// empty (only the file that OpenLogFiles opened, still under its name).
// Standard output and standard error stay closed afterwards.
void CloseLogFiles(const char* directory, const char* name);

// Formats like printf and writes the text to standard output as UTF-8
// (PrintMessageText), flushed.
// Between OpenLogFiles and CloseLogFiles the text goes also, the same, to
// the standard error that the program had before OpenLogFiles: a message
// that ends the run, and the prompt of the key it then waits for, reach the
// person at the screen also when the log file holds standard output, and
// also when the log cannot take them (a full disk, a file-size limit).
void PrintEndingMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Deletes each log file of OpenLogFiles that holds no bytes on the disk,
// leaving the streams as they are; does nothing once CloseLogFiles has run.
// Async-signal-safe: for a program that a signal ends while the logs are
// open (what the streams still buffer is lost with the program).
void DeleteEmptyLogFiles();
