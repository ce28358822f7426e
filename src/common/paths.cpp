/*
 * Joins a directory and a file name with a single '/', and splits a path after its last '/'.
 */
#include "common/paths.h"

std::string DataFilePath(const char* directory, const char* fileName) {
  // A null directory or name counts as empty.
  std::string path = directory != nullptr ? directory : "";
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName != nullptr ? fileName : "";
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
