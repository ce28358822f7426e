// A call that may never return, run where it cannot stop the test: in a
// forked child that SIGALRM ends after a bound.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

// Runs `call` in a child process ended after `seconds`; returns the text it
// returned, or nothing when it did not return in time or ended otherwise.
inline std::optional<std::string> CallWithin(unsigned seconds, const std::function<std::string()>& call) {
  int pipeEnds[2] = {-1, -1};
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(seconds);
    const std::string text = call();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(pipeEnds[1], text.data() + written, text.size() - written);
      if (n <= 0) ::_exit(2);
      written += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n = 0; child > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return text;
}
