#include "support/fake_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
int __real_isatty(int fd);
ssize_t __real_read(int fd, void* buffer, std::size_t count);
int __real_poll(pollfd* fds, nfds_t nfds, int timeout);
int __real_tcgetattr(int fd, termios* settings);
int __real_tcsetattr(int fd, int when, const termios* settings);
}

namespace {

struct FakeKeyboard {
  int fd = -1;  // a descriptor of /dev/null, so that no real file can share its number
  bool terminal = false;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::size_t burst = 0;
  bool pausePending = false;  // a burst is used up and the next one has not come yet
};

FakeKeyboard keyboard;

bool Ours(int fd) { return keyboard.fd >= 0 && fd == keyboard.fd; }

// Bytes of the current burst still to come.
std::size_t BurstLeft() {
  if (keyboard.burst == 0) return keyboard.size - keyboard.pos;
  const std::size_t end = (keyboard.pos / keyboard.burst + 1) * keyboard.burst;
  return (end < keyboard.size ? end : keyboard.size) - keyboard.pos;
}

}  // namespace

int OpenFakeKeyboard(const std::uint8_t* bytes, std::size_t size, bool terminal, std::size_t burst) {
  if (keyboard.fd < 0) keyboard.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (keyboard.fd < 0) std::abort();
  keyboard.terminal = terminal;
  keyboard.bytes = bytes;
  keyboard.size = size;
  keyboard.pos = 0;
  keyboard.burst = burst;
  keyboard.pausePending = false;
  return keyboard.fd;
}

extern "C" int __wrap_isatty(int fd) {
  if (!Ours(fd)) return __real_isatty(fd);
  if (keyboard.terminal) return 1;
  errno = ENOTTY;
  return 0;
}

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t count) {
  if (!Ours(fd)) return __real_read(fd, buffer, count);
  // A read waits through a pause.
  keyboard.pausePending = false;
  std::size_t n = BurstLeft();
  if (n > count) n = count;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < n; ++i) out[i] = keyboard.bytes[keyboard.pos + i];
  keyboard.pos += n;
  if (keyboard.burst != 0 && keyboard.pos % keyboard.burst == 0 && keyboard.pos < keyboard.size) {
    keyboard.pausePending = true;
  }
  return static_cast<ssize_t>(n);
}

extern "C" int __wrap_poll(pollfd* fds, nfds_t nfds, int timeout) {
  if (nfds != 1 || !Ours(fds[0].fd)) return __real_poll(fds, nfds, timeout);
  if (keyboard.pausePending) {
    // The pause outlasts every wait of the keyboard layer: a look without
    // waiting finds nothing and leaves it, a wait ends with it, and a
    // blocking read waits through it.
    if (timeout == 0) {
      fds[0].revents = 0;
      return 0;
    }
    keyboard.pausePending = false;
    if (timeout > 0) {
      fds[0].revents = 0;
      return 0;
    }
  }
  // Past the end the line is hung up.
  fds[0].revents = static_cast<short>(keyboard.pos < keyboard.size ? POLLIN : POLLHUP);
  return 1;
}

extern "C" int __wrap_tcgetattr(int fd, termios* settings) {
  if (!Ours(fd)) return __real_tcgetattr(fd, settings);
  if (!keyboard.terminal) {
    errno = ENOTTY;
    return -1;
  }
  *settings = termios{};
  return 0;
}

extern "C" int __wrap_tcsetattr(int fd, int when, const termios* settings) {
  if (!Ours(fd)) return __real_tcsetattr(fd, when, settings);
  if (!keyboard.terminal) {
    errno = ENOTTY;
    return -1;
  }
  return 0;
}
