#include "tool/console/log_files.h"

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

}  // namespace

void OpenLogFiles(const char* directory, const char* name) {
  std::fflush(stdout);
  std::fflush(stderr);
  (void)std::freopen(LogPath(directory, name, ".out").c_str(), "w", stdout);
  (void)std::freopen(LogPath(directory, name, ".err").c_str(), "w", stderr);
}

void CloseLogFiles(const char* directory, const char* name) {
  std::fclose(stdout);
  DeleteWhenEmpty(LogPath(directory, name, ".out"));
  std::fclose(stderr);
  DeleteWhenEmpty(LogPath(directory, name, ".err"));
}
