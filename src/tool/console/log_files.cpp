#include "tool/console/log_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/paths.h"

namespace {

std::string LogPath(const char* directory, const char* name, const char* extension) {
  return DataFilePath(directory, (std::string(name) + extension).c_str());
}

// Deletes the file at `path` when it can be opened and holds no bytes.
void DeleteWhenEmpty(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
  std::fclose(file);
  if (empty) std::remove(path.c_str());
}

// The paths of the open log files, for DeleteEmptyLogFiles, which may run in
// a signal handler and so cannot build them; empty when they are not open.
// A path too long for its buffer is left empty.
struct OpenLogs {
  char out[4096];
  char err[4096];
};
OpenLogs gOpenLogs{};

// Stores `path` in `buffer` of `size` bytes so that a signal handler that
// reads it meanwhile sees either the empty text or the whole path: the first
// byte is written last.
void Remember(char* buffer, std::size_t size, const std::string& path) {
  buffer[0] = '\0';
  if (path.empty() || path.size() >= size) return;
  path.copy(buffer + 1, path.size() - 1, 1);
  buffer[path.size()] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  buffer[0] = path[0];
}

void UnlinkWhenEmpty(const char* path) {
  struct stat status {};
  if (path[0] != '\0' && stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
    (void)unlink(path);
  }
}

}  // namespace

void OpenLogFiles(const char* directory, const char* name) {
  std::fflush(stdout);
  std::fflush(stderr);
  const std::string out = LogPath(directory, name, ".out");
  const std::string err = LogPath(directory, name, ".err");
  (void)std::freopen(out.c_str(), "w", stdout);
  (void)std::freopen(err.c_str(), "w", stderr);
  Remember(gOpenLogs.out, sizeof gOpenLogs.out, out);
  Remember(gOpenLogs.err, sizeof gOpenLogs.err, err);
}

void CloseLogFiles(const char* directory, const char* name) {
  Remember(gOpenLogs.out, sizeof gOpenLogs.out, "");
  Remember(gOpenLogs.err, sizeof gOpenLogs.err, "");
  std::fclose(stdout);
  DeleteWhenEmpty(LogPath(directory, name, ".out"));
  std::fclose(stderr);
  DeleteWhenEmpty(LogPath(directory, name, ".err"));
}

void DeleteEmptyLogFiles() {
  UnlinkWhenEmpty(gOpenLogs.out);
  UnlinkWhenEmpty(gOpenLogs.err);
}
