// A pseudo-terminal whose far end reads nothing: fill it until it takes no
// more, so that the next byte written to it waits, and empty it again.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

// fd: a descriptor of the terminal (opened apart from the one under test).
// Writes `filler` bytes without waiting until the terminal refuses them,
// pauses so that it can move what it holds on, and goes on until a round
// after a pause takes nothing.  Returns the bytes written.
inline std::string FillTerminal(int fd, char filler = 'f') {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, filler);
  std::string written;
  for (int round = 0; round < 100; ++round) {
    std::size_t taken = 0;
    for (;;) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      taken += static_cast<std::size_t>(n);
    }
    written.append(taken, filler);
    if (taken == 0 && round > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::fcntl(fd, F_SETFL, flags);
  return written;
}

// Reads what `fd` (the other end) delivers until nothing more comes for
// `quietMs`; at most `limitMs` in all.
inline std::string DrainTerminal(int fd, int quietMs = 200, int limitMs = 5000) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, quietMs) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}
