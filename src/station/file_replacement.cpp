// Temporary files beside their destination, renamed over it when complete.
#include "station/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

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

// Holds every signal back for its life (they stay pending), so that the
// temporary file and the action that removes it come and go together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    (void)sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { (void)sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// The temporary file is gone (renamed or removed): nothing left to remove.
// Called with signals held.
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

}  // namespace

std::FILE* BeginReplacement(const char* destName, std::string* tempName) {
  tempName->clear();
  if (destName == nullptr || destName[0] == '\0' || !MayReplace(destName)) return nullptr;
  std::string pattern = DirectoryOf(destName) + kTempName;
  if (pattern.size() >= sizeof gPendingPath) return nullptr;

  const SignalsHeld held;
  const int fd = ::mkstemps(pattern.data(), kTempSuffixLength);
  if (fd < 0) return nullptr;
  pattern.copy(gPendingPath, pattern.size());
  gPendingPath[pattern.size()] = '\0';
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
    ::unlink(pattern.c_str());
    ForgetPendingFile();
    return nullptr;
  }
  *tempName = pattern;
  return file;
}

void WriteReplacement(std::FILE* file, const void* data, std::size_t bytes, bool* written) {
  if (*written && bytes > 0 && std::fwrite(data, 1, bytes, file) != bytes) *written = false;
}

int FinishReplacement(std::FILE* file, bool written, const std::string& tempName, const char* destName,
                      std::uint64_t size) {
  if (file != nullptr && std::fclose(file) != 0) written = false;
  struct stat status {};
  const bool complete = written && ::stat(tempName.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                        static_cast<std::uint64_t>(status.st_size) == size;
  const SignalsHeld held;
  const bool renamed = complete && std::rename(tempName.c_str(), destName) == 0;
  if (!renamed) ::unlink(tempName.c_str());
  ForgetPendingFile();
  return renamed ? 1 : 0;
}

void AbandonReplacement(std::FILE* file, const std::string& tempName) {
  if (file != nullptr) std::fclose(file);
  if (tempName.empty()) return;
  const SignalsHeld held;
  ::unlink(tempName.c_str());
  ForgetPendingFile();
}
