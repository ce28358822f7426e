#include "tool/console/log_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/descriptor_write.h"
#include "common/paths.h"
#include "tool/console/cp437.h"

namespace {

std::string LogPath(const char* directory, const char* name, const char* extension) {
  return DataFilePath(directory, (std::string(name) + extension).c_str());
}

bool Same(const struct stat& status, const FileIdentity& file) {
  return status.st_dev == file.device && status.st_ino == file.inode;
}

// One open log file: its path and the file it named when it was opened, for
// the deletion when it stayed empty; DeleteEmptyLogFiles may read it in a
// signal handler, so it is stored without allocation.  The path is empty
// while no log is open (and when it is too long for its buffer).
struct OpenLog {
  char path[4096];
  FileIdentity file;
};
OpenLog gOut{};
OpenLog gErr{};

// The standard error that the program had before OpenLogFiles, duplicated
// (close-on-exec) while the logs hold 1 and 2; -1 otherwise.
int gPersonError = -1;


// Stores `path` and `file` in `log` so that a signal handler that reads it
// meanwhile sees either the empty path or the whole entry: the first byte
// of the path is written last.
void Remember(OpenLog* log, const std::string& path, FileIdentity file) {
  log->path[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= sizeof log->path) return;
  log->file = file;
  path.copy(log->path + 1, path.size() - 1, 1);
  log->path[path.size()] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  log->path[0] = path[0];
}

void Forget(OpenLog* log) {
  log->path[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Deletes the log of `log` when its path still names the file that was
// opened, a regular file of no bytes.
void DeleteWhenEmpty(const OpenLog& log) {
  struct stat status {};
  if (log.path[0] != '\0' && lstat(log.path, &status) == 0 && S_ISREG(status.st_mode) &&
      Same(status, log.file) && status.st_size == 0) {
    (void)unlink(log.path);
  }
}

// Points `target` (1 or 2) at the log file `path`, created or emptied;
// never through a link and never at anything but a regular file.  A log
// that cannot be had leaves the stream on /dev/null.  Returns the file, or
// {0, 0} for none.
FileIdentity Redirect(int target, const std::string& path) {
  // No wait for a reader when the name is a FIFO; O_NOFOLLOW refuses a link.
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat status {};
  if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
                          ftruncate(descriptor, 0) != 0)) {
    (void)close(descriptor);
    descriptor = -1;
  }
  FileIdentity file{0, 0};
  if (descriptor >= 0) {
    file = {status.st_dev, status.st_ino};
  } else {
    descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  if (descriptor >= 0 && descriptor != target) {
    (void)dup2(descriptor, target);
    (void)close(descriptor);
  }
  return file;
}

}  // namespace

void PrintLogFileIsARunFile(const char* path) {
  PrintMessageText("ERROR: The log file '%s' is an input or the output file!\n", path);
}

int CheckLogFiles(const char* directory, const char* name, const FileIdentity* files, int count) {
  for (const char* extension : {".out", ".err"}) {
    const std::string path = LogPath(directory, name, extension);
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) continue;  // missing: created when opened
    if (!S_ISREG(status.st_mode)) {
      PrintMessageText("ERROR: The log file '%s' is a link or not a regular file!\n", path.c_str());
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      if (Same(status, files[i])) {
        PrintLogFileIsARunFile(path.c_str());
        return 0;
      }
    }
  }
  return 1;
}

void OpenLogFiles(const char* directory, const char* name) {
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string out = LogPath(directory, name, ".out");
  const std::string err = LogPath(directory, name, ".err");
  if (gPersonError < 0) gPersonError = fcntl(2, F_DUPFD_CLOEXEC, 3);
  const FileIdentity outFile = Redirect(1, out);
  const FileIdentity errFile = Redirect(2, err);
  if (outFile.inode != 0) Remember(&gOut, out, outFile);
  if (errFile.inode != 0) Remember(&gErr, err, errFile);
}

void CloseLogFiles(const char* /*directory*/, const char* /*name*/) {
  std::fclose(stdout);
  DeleteWhenEmpty(gOut);
  Forget(&gOut);
  std::fclose(stderr);
  DeleteWhenEmpty(gErr);
  Forget(&gErr);
  if (gPersonError >= 0) (void)close(gPersonError);
  gPersonError = -1;
}

void PrintEndingMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatMessageText(format, args);
  va_end(args);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (gPersonError >= 0) (void)WriteAllBytes(gPersonError, text.data(), text.size());
}

void DeleteEmptyLogFiles() {
  DeleteWhenEmpty(gOut);
  DeleteWhenEmpty(gErr);
}
