// Runs the built kestrix executable as a user would from a script: the
// keys come through a pipe, the screen output is collected.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

struct ToolResult {
  int status = -1;  // exit status, or -1 when the program did not end normally
  std::string out;  // everything written to standard output
};

// args: the arguments after the program name; input: the bytes piped to
// standard input (the pipe is closed after them); directory: the working
// directory.  A run that takes longer than a minute is killed (a hang).
inline ToolResult RunKestrix(const std::vector<std::string>& args, const std::string& input,
                             const std::string& directory) {
  ToolResult result;
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  // The keys are in the pipe before the program starts (they fit into its
  // buffer), so a program that ends early cannot break the writer.
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ADD_FAILURE() << "input does not fit into the pipe";
  }
  close(in[1]);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(out[0]);
    close(out[1]);
    if (chdir(directory.c_str()) != 0) _exit(120);
    std::vector<char*> argv{const_cast<char*>("kestrix")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KESTRIX_EXECUTABLE, argv.data());
    _exit(121);
  }
  close(in[0]);
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool hung = false;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      hung = true;
      kill(child, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (hung) {
    ADD_FAILURE() << "kestrix did not end; output so far:\n" << result.out;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}
