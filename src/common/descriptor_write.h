// Writing a whole block of bytes to a file descriptor with write(2), which
// may take less than it is given or be interrupted by a signal.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// descriptor: open for writing; data, size: the bytes.  Writes until all
// of them are taken, going on after an interrupted call (EINTR), and stops
// at the first call that takes nothing or fails.  Returns the count of
// bytes written.  Async-signal-safe.
inline std::size_t WriteAllBytes(int descriptor, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(descriptor, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}
