#include "tool/output_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/descriptor_write.h"
#include "common/paths.h"
#include "platform/ending_signals.h"
#include "tool/console/log_files.h"
#include "tool/run_files.h"

namespace {

// The output file that this run created, for the removal on a signal or a
// lost display, which cannot build anything: its path and its descriptor (-1:
// none, or a path too long for the buffer).
char gCreatedPath[4096];
std::atomic<int> gCreatedDescriptor{-1};

// Tries at opening a name that another run creates or removes meanwhile.
constexpr int OpenTries = 4;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the existing file `name` for appending; a regular file also for
// reading, where the user may read it, to see how it ends.  Anything else
// (a FIFO, a device) opens for writing only, as it always did.
int OpenExisting(const char* name) {
  struct stat status {};
  int descriptor = -1;
  if (stat(name, &status) == 0 && S_ISREG(status.st_mode)) {
    descriptor = open(name, O_RDWR | O_APPEND | O_CLOEXEC);
  }
  if (descriptor < 0) descriptor = open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
  return descriptor;
}

// Notes the file that this run created at `path`, open at `descriptor`, for
// its removal on a signal or a lost display (in place of a file noted
// before).  With the ending signals held.
void NoteCreated(const std::string& path, int descriptor) {
  gCreatedDescriptor.store(-1);
  RemoveEndingAction(AbandonOutputFile);
  if (path.size() >= sizeof gCreatedPath) return;
  std::strcpy(gCreatedPath, path.c_str());
  gCreatedDescriptor.store(descriptor);
  (void)AddEndingAction(AbandonOutputFile);
}

// Forgets the created file open at `descriptor`, when it is the one noted.
void ForgetCreated(int descriptor) {
  int noted = descriptor;
  if (descriptor >= 0 && gCreatedDescriptor.compare_exchange_strong(noted, -1)) {
    RemoveEndingAction(AbandonOutputFile);
  }
}

// Opens `name` for appending, creating the file where the name leads (also
// at the target of a link to a missing file) when there is none; *created
// is where it was created, empty when the file existed.  A file created is
// noted (NoteCreated) before an ending signal can come.
int OpenForAppend(const char* name, std::string* created) {
  created->clear();
  for (int tries = 0; tries < OpenTries; ++tries) {
    const FileLocation where = LocateFile(name);
    if (where.exists) {
      const int descriptor = OpenExisting(name);
      // Removed meanwhile by another run: look again.
      if (descriptor >= 0 || errno != ENOENT) return descriptor;
      continue;
    }
    const EndingSignalsHeld held;
    const int descriptor =
        open(where.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      NoteCreated(where.path, descriptor);
      *created = where.path;
      return descriptor;
    }
    // Created meanwhile by another run: open that.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Locks the open file; on a file system without flock the run goes on
// unlocked, as before.
void Lock(int descriptor) {
  while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Under the lock: the file at `descriptor` is empty and `path` still leads
// to it.
bool EmptyUnderItsName(int descriptor, const char* path) {
  struct stat held {};
  struct stat named {};
  return fstat(descriptor, &held) == 0 && held.st_size == 0 && lstat(path, &named) == 0 &&
         S_ISREG(named.st_mode) && SameFile(held, named);
}

// How long an ending program waits for another program's lock of the file
// that it created, in steps of 10 ms: 2 s.
constexpr int EndingLockSteps = 200;

// Takes the lock of `descriptor` without waiting long: an ending program
// tries again every 10 ms, at most EndingLockSteps times.  True when it has
// the lock, or when the file system has no locks (as Lock goes on unlocked).
bool LockWithinAWhile(int descriptor) {
  for (int step = 0; step < EndingLockSteps; ++step) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    const timespec pause{0, 10'000'000};
    (void)nanosleep(&pause, nullptr);
  }
  return false;
}

// Removes the file at `descriptor` when it is empty under `path`, under the
// lock.  wait: false for an ending program, which waits for another
// program's lock a while only (LockWithinAWhile) and else leaves the file.
void RemoveWhenEmpty(int descriptor, const char* path, bool wait) {
  if (wait) {
    Lock(descriptor);
  } else if (!LockWithinAWhile(descriptor)) {
    return;
  }
  if (EmptyUnderItsName(descriptor, path)) (void)unlink(path);
  (void)flock(descriptor, LOCK_UN);
}

// Opens the file of `file` for the write; false when it cannot be opened.
bool Open(OutputFile* file) {
  file->descriptor = OpenForAppend(file->name, &file->created);
  return file->descriptor >= 0;
}

// Under the lock: makes `file` lead to what its name leads to now, opening
// the name again when another run removed the file (at most a few times).
// Returns false when the name cannot be opened.
bool Reattach(OutputFile* file) {
  // Replaced again and again: after these tries the line goes to what is open.
  for (int tries = 0; tries < 7; ++tries) {
    struct stat held {};
    struct stat named {};
    if (fstat(file->descriptor, &held) == 0 && stat(file->name, &named) == 0 && SameFile(held, named)) return true;
    std::string created;
    const int descriptor = OpenForAppend(file->name, &created);
    if (descriptor < 0) return false;
    (void)flock(file->descriptor, LOCK_UN);
    ForgetCreated(file->descriptor);
    (void)close(file->descriptor);
    file->descriptor = descriptor;
    file->created = created;
    Lock(file->descriptor);
  }
  return true;
}

// Under the lock: the file opened is the output file, not one of the run's
// inputs or log files reached under the output's name (replaced by a link
// meanwhile, or a hard link from the start).
bool IsOutputOnly(int descriptor) {
  struct stat opened {};
  return fstat(descriptor, &opened) == 0 && !IsRunFile({opened.st_dev, opened.st_ino}, RunInputs | RunLogs);
}

// Under the lock: true when the file is empty, ends with a line end, or
// cannot be read (opened for writing only), so that the line needs no line
// end before it.
bool EndsWithLineEnd(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return true;
  char last = '\n';
  ssize_t n = 0;
  do {
    n = pread(descriptor, &last, 1, status.st_size - 1);
  } while (n < 0 && errno == EINTR);
  return n != 1 || last == '\n';
}

// Under the lock: writes `bytes` at the end of the file; when not all of it
// can be written, cuts the file back to where it ended.  Returns true when
// all of it was written.
bool WriteWhole(int descriptor, const std::string& bytes) {
  // Where the bytes start, to take a part of them back off (-1: unknown).
  const off_t start = lseek(descriptor, 0, SEEK_END);
  const bool written = WriteAllBytes(descriptor, bytes.data(), bytes.size()) == bytes.size();
  if (!written && start >= 0) (void)ftruncate(descriptor, start);
  return written;
}

// Under the lock, which it gives up: closes the file, removing it when this
// run created it and it is still empty.
void Refuse(OutputFile* file) {
  ForgetCreated(file->descriptor);
  if (!file->created.empty() && EmptyUnderItsName(file->descriptor, file->created.c_str())) {
    (void)unlink(file->created.c_str());
  }
  (void)flock(file->descriptor, LOCK_UN);
  (void)close(file->descriptor);
  file->descriptor = -1;
  file->created.clear();
}

}  // namespace

int CheckOutputFile(const char* name, OutputFile* file) {
  file->name = name;
  file->descriptor = -1;
  file->created.clear();
  const FileLocation where = LocateFile(name);
  if (where.exists) {
    struct stat status {};
    if (stat(name, &status) != 0) return 0;
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return 0;
    }
    return faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0 ? 1 : 0;
  }
  // A new file: a name with a file part, in a directory that takes it.
  const std::string directory = DirectoryOf(where.path);
  if (where.path.empty() || directory.size() == where.path.size()) {
    errno = ENOENT;
    return 0;
  }
  return faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
}

int AppendOutputLine(OutputFile* file, const std::string& line) {
  if (file->descriptor < 0 && !Open(file)) return 0;
  Lock(file->descriptor);
  if (!Reattach(file)) {
    (void)flock(file->descriptor, LOCK_UN);
    return 0;
  }
  if (!IsOutputOnly(file->descriptor)) {
    Refuse(file);
    return OutputRefused;
  }
  // A last line without its line end keeps it: the record starts a line of
  // its own, and a roll-back takes the added line end off with the rest.
  const std::string bytes = EndsWithLineEnd(file->descriptor) ? line : "\n" + line;
  // From the write on, the ending signals wait until the program ends, so
  // that its exit status tells whether the line was written.  A FIFO or a
  // device may keep the write waiting, and Ctrl-C with it: there the hold
  // begins once the write is done.
  struct stat status {};
  if (fstat(file->descriptor, &status) == 0 && S_ISREG(status.st_mode)) HoldEndingSignalsUntilExit();
  const bool written = WriteWhole(file->descriptor, bytes);
  (void)flock(file->descriptor, LOCK_UN);
  if (!written) {
    ReleaseEndingSignalsHeldUntilExit();
    return 0;
  }
  HoldEndingSignalsUntilExit();
  // Holding the line, the file is no longer one to remove when empty.
  ForgetCreated(file->descriptor);
  file->created.clear();
  return 1;
}

int CloseOutputFile(OutputFile* file) {
  if (file->descriptor < 0) return 0;
  ForgetCreated(file->descriptor);
  if (!file->created.empty()) RemoveWhenEmpty(file->descriptor, file->created.c_str(), true);
  const int result = close(file->descriptor);
  file->descriptor = -1;
  // The run reports the failure and waits for a key: the signals come again.
  if (result != 0) ReleaseEndingSignalsHeldUntilExit();
  return result == 0 ? 0 : -1;
}

void AbandonOutputFile() {
  const int descriptor = gCreatedDescriptor.exchange(-1);
  if (descriptor >= 0) RemoveWhenEmpty(descriptor, gCreatedPath, false);
}

void PrintInvalidOutputName(const char* name) {
  PrintEndingMessage("ERROR: The output file name '%s' is invalid!\n", name);
}
