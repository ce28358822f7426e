// Temporary files beside their destination, renamed over it when complete.
#include "station/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::FILE* BeginReplacement(const char* destName, std::string* tempName) {
  tempName->clear();
  if (destName == nullptr || destName[0] == '\0') return nullptr;
  std::string pattern = std::string(destName) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  // mkstemp creates 0600; a file written anew gets 0666 less the umask.
  // The process is single-threaded, so reading the umask by setting it back
  // at once is safe.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::FILE* file = nullptr;
  if (::fchmod(fd, static_cast<mode_t>(0666 & ~mask)) == 0) file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(pattern.c_str());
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
  if (written && ::stat(tempName.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) == size && std::rename(tempName.c_str(), destName) == 0) {
    return 1;
  }
  ::unlink(tempName.c_str());
  return 0;
}

void AbandonReplacement(std::FILE* file, const std::string& tempName) {
  if (file != nullptr) std::fclose(file);
  if (!tempName.empty()) ::unlink(tempName.c_str());
}
