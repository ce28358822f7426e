// Paths of the files that live in the data directory.
#pragma once

#include <string>

// Path of `fileName` inside `directory`: the directory, '/', the file name.
// An empty directory means the current directory, so the bare file name is
// returned (never a path at the filesystem root).  A directory that already
// ends with '/' gets no second separator.
std::string DataFilePath(const char* directory, const char* fileName);

// The directory part of `path` with its final '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path);
