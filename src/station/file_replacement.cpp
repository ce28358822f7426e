// Temporary files beside their destination, renamed over it when complete;
// the destination written in place where its directory allows no new file.
#include "station/file_replacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/paths.h"
#include "platform/ending_signals.h"

namespace {

// Name of the temporary file within the destination's directory; the six
// X become a unique text.
constexpr char kTempName[] = "kestrix-XXXXXX.tmp";
constexpr int kTempSuffixLength = 4;  // ".tmp"

// Path of the temporary file while it exists, for the ending action, which
// runs in a signal handler and may not allocate: a fixed buffer and a
// lock-free flag.
char gPendingPath[PATH_MAX];
std::atomic<bool> gPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RemovePendingFile() {
  if (gPending.load()) (void)::unlink(gPendingPath);
}

// The temporary file is gone (renamed or removed): nothing left to remove.
// Called with the ending signals held.
void ForgetPendingFile() {
  gPending.store(false);
  RemoveEndingAction(RemovePendingFile);
}

// False when `path` exists and this user (the effective one) could not
// write it even after making it writable: neither may write it nor owns it
// (the owner may change its mode; a read-only file of one's own is replaced
// on purpose).  A missing file (or a link to none) may be created.
bool MayReplace(const char* path) {
  if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0) return true;
  if (errno == ENOENT) return true;
  struct stat status {};
  return ::stat(path, &status) == 0 && status.st_uid == ::geteuid();
}

// Creates the temporary file of `pattern` (its six X made unique) and its
// ending action; the stream, or nullptr with *error telling why the file
// could not be created (0 when it was, but could not be readied).
std::FILE* BeginTemporaryFile(std::string* pattern, int* error) {
  *error = 0;
  const EndingSignalsHeld held;
  const int fd = ::mkstemps(pattern->data(), kTempSuffixLength);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  pattern->copy(gPendingPath, pattern->size());
  gPendingPath[pattern->size()] = '\0';
  gPending.store(true);
  // Without a free place in the list of ending actions the file is written
  // all the same; only a signal would then leave it behind.
  (void)AddEndingAction(RemovePendingFile);

  // mkstemps creates 0600; a file written anew gets 0666 less the umask.
  // The process is single-threaded, so reading the umask by setting it back
  // at once is safe.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::FILE* file = nullptr;
  if (::fchmod(fd, static_cast<mode_t>(0666 & ~mask)) == 0) file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(pattern->c_str());
    ForgetPendingFile();
  }
  return file;
}

// True when the descriptor `fd` is of the file that `found` describes;
// *status: its status now.
bool IsFileFound(int fd, const struct stat& found, struct stat* status) {
  return ::fstat(fd, status) == 0 && status->st_dev == found.st_dev && status->st_ino == found.st_ino;
}

// Gives a file written in place the mode it had before its owner's write
// permission was added (oldMode, permission bits), through a descriptor of
// it; nothing when oldMode is -1 (the permission was not added).
void GiveModeBack(int fd, int oldMode) {
  if (oldMode >= 0) (void)::fchmod(fd, static_cast<mode_t>(oldMode));
}

// Opens for writing the read-only file `path` of this user's own that
// `found` describes: the owner's write permission is added through a
// descriptor opened for reading and found to be that very file (not
// waiting, should it be a FIFO by now), and taken back when the file then
// opened for writing is not that file or cannot be opened.  The descriptor,
// or -1; *oldMode: the mode taken back on a later failure.
int OpenMadeWritable(const char* path, const struct stat& found, int flags, int* oldMode) {
  const int reader = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (reader < 0) return -1;
  struct stat status {};
  int fd = -1;
  if (IsFileFound(reader, found, &status) && (status.st_mode & S_IWUSR) == 0 &&
      ::fchmod(reader, (status.st_mode & 07777) | S_IWUSR) == 0) {
    const int mode = static_cast<int>(status.st_mode & 07777);
    fd = ::open(path, flags);
    struct stat opened {};
    if (fd >= 0 && !IsFileFound(fd, found, &opened)) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      GiveModeBack(reader, mode);
    } else {
      *oldMode = mode;
    }
  }
  ::close(reader);
  return fd;
}

// Opens the regular file `path` for writing in place, neither following a
// symbolic link nor truncating it; a read-only file of this user's own is
// given its owner's write permission (OpenMadeWritable).  The descriptor,
// or -1 with nothing changed; *oldMode: the mode to give back on a later
// failure, or -1 when the permission was not added.
int OpenInPlace(const char* path, int* oldMode) {
  *oldMode = -1;
  struct stat found {};
  if (::lstat(path, &found) != 0 || !S_ISREG(found.st_mode)) return -1;
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path, kFlags);
  if (fd < 0 && errno == EACCES && found.st_uid == ::geteuid() && (found.st_mode & S_IWUSR) == 0) {
    return OpenMadeWritable(path, found, kFlags, oldMode);
  }
  struct stat opened {};
  if (fd >= 0 && !IsFileFound(fd, found, &opened)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// Reserves for the file `fd` the room of `size` bytes from its start,
// keeping its content and size.  False when the room cannot be had: more
// than this process's file-size limit (checked here, as the file systems
// do not all check it, and some send SIGXFSZ), no room, a quota, any other
// refusal; what part of the room the file system kept beyond the file's
// end is then given back by cutting the file at its own end.  True without
// a reservation where the file system cannot reserve room at all.
bool ReserveRoom(int fd, std::uint64_t size) {
  if (size == 0) return true;
  rlimit limit{};
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)) {
    return false;
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) return false;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  struct stat after {};
  if (::fstat(fd, &after) == 0 && after.st_blocks > before.st_blocks) (void)::ftruncate(fd, after.st_size);
  return false;
}

// Opens destName in place: a stream of its own for the writes, the
// descriptor kept for the end, and the room of the `size` bytes of the new
// content reserved.
bool BeginInPlace(const char* destName, std::uint64_t size, Replacement* replacement) {
  int oldMode = -1;
  const int fd = OpenInPlace(destName, &oldMode);
  if (fd < 0) return false;
  const int streamFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // fdopen never truncates, whatever its mode.
  std::FILE* file = streamFd >= 0 ? ::fdopen(streamFd, "wb") : nullptr;
  if (file == nullptr || !ReserveRoom(fd, size)) {
    // Nothing was written: the stream has nothing to flush.
    if (file != nullptr) {
      std::fclose(file);
    } else if (streamFd >= 0) {
      ::close(streamFd);
    }
    GiveModeBack(fd, oldMode);
    ::close(fd);
    return false;
  }
  replacement->File = file;
  replacement->InPlace = fd;
  replacement->OldMode = oldMode;
  // A writer that opens by name gets exactly the file opened here through
  // the descriptor's own name; without /proc, the destination's name.
  struct stat opened {};
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  struct stat named {};
  const bool ownName = ::fstat(fd, &opened) == 0 && ::stat(own.c_str(), &named) == 0 &&
                       named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  replacement->Path = ownName ? own : destName;
  return true;
}

// Ends a write in place: the new content ends where the stream stands, or,
// when it was written by name after the hand-over, where the file ends; the
// old content's tail beyond it goes.
int FinishInPlace(Replacement* replacement, bool written, std::uint64_t size) {
  std::uint64_t end = 0;
  if (replacement->File != nullptr) {
    const off_t position = ::ftello(replacement->File);
    if (std::fclose(replacement->File) != 0 || position < 0) written = false;
    end = position < 0 ? 0 : static_cast<std::uint64_t>(position);
  } else {
    struct stat status {};
    if (::fstat(replacement->InPlace, &status) != 0) written = false;
    end = static_cast<std::uint64_t>(status.st_size);
  }
  const bool complete =
      written && end == size && ::ftruncate(replacement->InPlace, static_cast<off_t>(size)) == 0;
  if (!complete) GiveModeBack(replacement->InPlace, replacement->OldMode);
  const bool closed = ::close(replacement->InPlace) == 0;
  *replacement = Replacement{};
  return complete && closed ? 1 : 0;
}

}  // namespace

bool BeginReplacement(const char* destName, std::uint64_t size, Replacement* replacement) {
  *replacement = Replacement{};
  if (destName == nullptr || destName[0] == '\0' || !MayReplace(destName)) return false;
  std::string pattern = DirectoryOf(destName) + kTempName;
  if (pattern.size() >= sizeof gPendingPath) return false;
  int error = 0;
  std::FILE* file = BeginTemporaryFile(&pattern, &error);
  if (file != nullptr) {
    replacement->File = file;
    replacement->Path = pattern;
    return true;
  }
  // Only where the directory refuses a new entry; other failures (no room,
  // no such directory) are no reason to give up the atomic road.
  return (error == EACCES || error == EPERM) && BeginInPlace(destName, size, replacement);
}

void WriteReplacement(std::FILE* file, const void* data, std::size_t bytes, bool* written) {
  if (*written && bytes > 0 && std::fwrite(data, 1, bytes, file) != bytes) *written = false;
}

bool HandOverReplacement(Replacement* replacement) {
  const bool closed = replacement->File == nullptr || std::fclose(replacement->File) == 0;
  replacement->File = nullptr;
  // In place the old content goes first, so that the size the writer leaves
  // tells whether it wrote in full.
  return closed && (replacement->InPlace < 0 || ::ftruncate(replacement->InPlace, 0) == 0);
}

int FinishReplacement(Replacement* replacement, bool written, const char* destName, std::uint64_t size) {
  if (replacement->InPlace >= 0) return FinishInPlace(replacement, written, size);
  if (replacement->File != nullptr && std::fclose(replacement->File) != 0) written = false;
  const std::string tempName = replacement->Path;
  *replacement = Replacement{};
  struct stat status {};
  const bool complete = written && ::stat(tempName.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                        static_cast<std::uint64_t>(status.st_size) == size;
  const EndingSignalsHeld held;
  const bool renamed = complete && std::rename(tempName.c_str(), destName) == 0;
  if (!renamed) ::unlink(tempName.c_str());
  ForgetPendingFile();
  return renamed ? 1 : 0;
}

void AbandonReplacement(Replacement* replacement) {
  if (replacement->File != nullptr) std::fclose(replacement->File);
  if (replacement->InPlace >= 0) {
    GiveModeBack(replacement->InPlace, replacement->OldMode);
    ::close(replacement->InPlace);
  } else if (!replacement->Path.empty()) {
    const EndingSignalsHeld held;
    ::unlink(replacement->Path.c_str());
    ForgetPendingFile();
  }
  *replacement = Replacement{};
}
