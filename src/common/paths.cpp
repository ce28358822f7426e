#include "common/paths.h"

std::string DataFilePath(const char* directory, const char* fileName) {
  std::string path = directory != nullptr ? directory : "";
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName != nullptr ? fileName : "";
  return path;
}
