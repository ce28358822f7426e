// Redirection of standard output and standard error into log files while
// graphics hold the screen.
#pragma once

// Redirects standard output to "<directory>/<name>.out" and standard error to
// "<directory>/<name>.err" (see DataFilePath; an empty directory is the
// current one), each created or emptied.  A file that cannot be created
// loses its stream silently.
void OpenLogFiles(const char* directory, const char* name);

// Closes both redirected streams and deletes each log file that stayed
// empty; a file that cannot be opened again is left in place.  Standard
// output and standard error stay closed afterwards.
void CloseLogFiles(const char* directory, const char* name);

// Deletes each log file of OpenLogFiles that holds no bytes on the disk,
// leaving the streams as they are; does nothing once CloseLogFiles has run.
// Async-signal-safe: for a program that a signal ends while the logs are
// open (what the streams still buffer is lost with the program).
void DeleteEmptyLogFiles();
