// Runs the built kestrix executable as a user would from a script: the
// keys come through a pipe, the screen output is collected.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

struct ToolResult {
  int status = -1;  // exit status, or -1 when the program did not end normally
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Work done in the child just before kestrix is started in it (closing a
// descriptor, setting a limit): system calls only.
using ChildSetup = std::function<void()>;

// Starts kestrix with `args` (after the program name) in `directory`, its
// standard input and output on the descriptors given, and its standard
// error on `error` (-1: this process's), after `setup`; returns its process
// id, or -1.
inline pid_t StartKestrix(const std::vector<std::string>& args, const std::string& directory, int input,
                          int output, const ChildSetup& setup = {}, int error = -1) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(input, 0);
    dup2(output, 1);
    if (error >= 0) dup2(error, 2);
    if (chdir(directory.c_str()) != 0) _exit(120);
    if (setup) setup();
    std::vector<char*> argv{const_cast<char*>("kestrix")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KESTRIX_EXECUTABLE, argv.data());
    _exit(121);
  }
  return child;
}

// args: the arguments after the program name; input: the bytes piped to
// standard input (the pipe is closed after them); directory: the working
// directory; setup: see StartKestrix.  A run that takes longer than `limit`
// is killed (a hang).
inline ToolResult RunKestrix(const std::vector<std::string>& args, const std::string& input,
                             const std::string& directory,
                             std::chrono::seconds limit = std::chrono::minutes(1),
                             const ChildSetup& setup = {}) {
  ToolResult result;
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  // The keys are in the pipe before the program starts (they fit into its
  // buffer), so a program that ends early cannot break the writer.
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ADD_FAILURE() << "input does not fit into the pipe";
  }
  close(in[1]);
  const pid_t child = StartKestrix(args, directory, in[0], out[1], setup, err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool hung = false;
  char buffer[4096];
  // Both pipes are read until both end (poll skips a negative descriptor).
  pollfd pipes[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(pipes, 2, static_cast<int>(left.count())) == 0) {
      hung = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      const ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
      }
    }
  }
  for (const pollfd& p : pipes) {
    if (p.fd >= 0) close(p.fd);
  }
  // Standard output may end long before the program (the image road sends
  // it to a log file), so the end is awaited until the deadline too.
  int status = 0;
  while (!hung && waitpid(child, &status, WNOHANG) != child) {
    hung = std::chrono::steady_clock::now() >= deadline;
    if (!hung) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (hung) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "kestrix did not end; output so far:\n"
                  << result.out << "\nerror output so far:\n"
                  << result.err;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// True when `line` is one field-of-view line of the example camera
// (examples/pal-camera.ref) named CAM1, permanent, colour Red, with `pairs`
// points: the header, each azimuth and altitude with one decimal, the line
// end.
inline bool IsExampleCameraLine(const std::string& line, int pairs) {
  const std::regex form("CAM1,ffff0000,51\\.5000,13\\.2500,120(,[0-9]+\\.[0-9],-?[0-9]+\\.[0-9]){" +
                        std::to_string(pairs) + "}\n");
  return std::regex_match(line, form);
}

// Polls `ready` every 20 ms until it holds; false after `limit`.
template <class Condition>
bool WaitUntil(Condition ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// kestrix running with its keys on a pipe that stays open, so that the run
// waits for each further key; standard output and standard error go to
// /dev/null.  Killed (SIGKILL) when the object goes and the run has not
// ended.
class RunningKestrix {
 public:
  RunningKestrix(const std::vector<std::string>& args, const std::string& directory) {
    int in[2];
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (pipe2(in, O_CLOEXEC) != 0 || nothing < 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = StartKestrix(args, directory, in[0], nothing, {}, nothing);
    close(in[0]);
    close(nothing);
    keys_ = in[1];
  }
  ~RunningKestrix() {
    if (keys_ >= 0) close(keys_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  RunningKestrix(const RunningKestrix&) = delete;
  RunningKestrix& operator=(const RunningKestrix&) = delete;

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(keys_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Signal(int signal) { ASSERT_EQ(kill(pid_, signal), 0); }
  pid_t pid() const { return pid_; }

  // The wait status once the run has ended, waiting at most `limit`; false
  // when it goes on.
  bool Ended(int* status, std::chrono::milliseconds limit) {
    if (!WaitUntil([&] { return waitpid(pid_, status, WNOHANG) == pid_; }, limit)) return false;
    pid_ = 0;
    return true;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
};
