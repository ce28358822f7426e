#include "tool/output_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/ending_signals.h"

namespace {

// The output file that this run created, for the removal on a signal or a
// lost display, which cannot build anything: its path and its descriptor (-1:
// none, or a path too long for the buffer).
char gCreatedPath[4096];
std::atomic<int> gCreatedDescriptor{-1};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens `name` for appending; *created tells whether this call created it.
int OpenForAppend(const char* name, bool* created) {
  *created = false;
  int descriptor = open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (descriptor < 0 && errno == ENOENT) {
    descriptor = open(name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    *created = descriptor >= 0;
    // Created meanwhile by another run, or a link to a missing file.
    if (descriptor < 0 && errno == EEXIST) descriptor = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  return descriptor;
}

// Locks the open file; on a file system without flock the run goes on
// unlocked, as before.
void Lock(int descriptor) {
  while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Under the lock: the file at `descriptor` is empty and `name` still leads
// to it.
bool EmptyUnderItsName(int descriptor, const char* name) {
  struct stat held {};
  struct stat named {};
  return fstat(descriptor, &held) == 0 && held.st_size == 0 && lstat(name, &named) == 0 &&
         S_ISREG(named.st_mode) && SameFile(held, named);
}

// Removes the file at `descriptor` when it is empty under its name `name`,
// under the lock.  wait: false to give up at once when another process
// holds the lock (an ending program does not wait).
void RemoveWhenEmpty(int descriptor, const char* name, bool wait) {
  if (wait) {
    Lock(descriptor);
  } else if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return;
  }
  if (EmptyUnderItsName(descriptor, name)) (void)unlink(name);
  (void)flock(descriptor, LOCK_UN);
}

void Track(const OutputFile& file) {
  gCreatedDescriptor.store(-1);
  if (!file.created || std::strlen(file.name) >= sizeof gCreatedPath) return;
  std::strcpy(gCreatedPath, file.name);
  gCreatedDescriptor.store(file.descriptor);
  (void)AddEndingAction(AbandonOutputFile);
}

void Untrack() {
  gCreatedDescriptor.store(-1);
  RemoveEndingAction(AbandonOutputFile);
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
    bool created = false;
    const int descriptor = OpenForAppend(file->name, &created);
    if (descriptor < 0) return false;
    (void)flock(file->descriptor, LOCK_UN);
    Untrack();
    (void)close(file->descriptor);
    file->descriptor = descriptor;
    file->created = created;
    Track(*file);
    Lock(file->descriptor);
  }
  return true;
}

}  // namespace

int OpenOutputFile(const char* name, OutputFile* file) {
  file->name = name;
  file->descriptor = OpenForAppend(name, &file->created);
  if (file->descriptor < 0) return 0;
  Track(*file);
  return 1;
}

int AppendOutputLine(OutputFile* file, const std::string& line) {
  Lock(file->descriptor);
  if (!Reattach(file)) {
    (void)flock(file->descriptor, LOCK_UN);
    return 0;
  }
  // Where the line starts, to take a part of it back off (-1: unknown).
  const off_t start = lseek(file->descriptor, 0, SEEK_END);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(file->descriptor, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == line.size();
  if (!written && start >= 0) (void)ftruncate(file->descriptor, start);
  (void)flock(file->descriptor, LOCK_UN);
  return written ? 1 : 0;
}

int CloseOutputFile(OutputFile* file) {
  if (file->descriptor < 0) return 0;
  Untrack();
  if (file->created) RemoveWhenEmpty(file->descriptor, file->name, true);
  const int result = close(file->descriptor);
  file->descriptor = -1;
  return result == 0 ? 0 : -1;
}

void AbandonOutputFile() {
  const int descriptor = gCreatedDescriptor.exchange(-1);
  if (descriptor >= 0) RemoveWhenEmpty(descriptor, gCreatedPath, false);
}
