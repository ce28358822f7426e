// Independent tools run by the tests: Debian's Python with its packages
// (python3-pil, python3-dbf, ...) and ImageMagick, through the shell.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_data.h"

// Runs `command` with its output thrown away; its exit status (0 success).
inline int RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Standard output of `command`; empty when it cannot be started.
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
    ::pclose(pipe);
  }
  return text;
}

// The command line that runs the script `name` of tests/data.  The Python on
// PATH may be a build without Debian's packages, hence /usr/bin/python3.
inline std::string DataScript(const std::string& name) { return "/usr/bin/python3 " + TestDataPath(name); }

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  const std::string text = ReadFileBytes(path);
  return {text.begin(), text.end()};
}
