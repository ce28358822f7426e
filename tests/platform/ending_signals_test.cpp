// The actions for a program that a signal ends: each child process below
// registers actions that write a letter to a pipe, then gets a signal.
#include "platform/ending_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

int gPipe = -1;

void WriteA() { (void)write(gPipe, "A", 1); }
void WriteB() { (void)write(gPipe, "B", 1); }
void WriteC() { (void)write(gPipe, "C", 1); }

// Runs `child` in a child process whose actions write into a pipe; returns
// what they wrote and sets *status to the child's wait status.
template <class Child>
std::string RunChild(Child child, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    gPipe = fds[1];
    child();
    _exit(0);
  }
  close(fds[1]);
  std::string written;
  char buffer[16];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, status, 0);
  return written;
}

// The latest action runs first, a removed one not at all, and the program
// ends by the signal that came: each signal whose default action ends the
// process (the faults that a sanitizer handles itself left out).
TEST(EndingSignals, RunTheActionsLatestFirstAndEndByTheSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS, SIGRTMIN, SIGRTMIN + 5,
                           SIGRTMAX}) {
    int status = 0;
    const std::string written = RunChild(
        [signal] {
          // No core file of the signals that write one.
          const rlimit noCore{0, 0};
          (void)setrlimit(RLIMIT_CORE, &noCore);
          AddEndingAction(WriteA);
          AddEndingAction(WriteB);
          AddEndingAction(WriteC);
          RemoveEndingAction(WriteB);
          raise(signal);
        },
        &status);
    EXPECT_EQ(written, "CA") << strsignal(signal);
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal);
    EXPECT_EQ(WTERMSIG(status), signal) << strsignal(signal);
  }
}

// A signal that the program's starter ignored stays ignored.
TEST(EndingSignals, LeaveAnIgnoredSignalAlone) {
  int status = 0;
  const std::string written = RunChild(
      [] {
        std::signal(SIGHUP, SIG_IGN);
        AddEndingAction(WriteA);
        raise(SIGHUP);
        WriteB();
      },
      &status);
  EXPECT_EQ(written, "B");
  ASSERT_TRUE(WIFEXITED(status));
}

// A signal that comes while the ending signals are held waits: the work
// after it is done, and the action added meanwhile runs when the hold ends;
// the mask is then as before (SIGUSR1 stays blocked, as it was).
TEST(EndingSignals, HeldWaitUntilTheHoldEnds) {
  int status = 0;
  const std::string written = RunChild(
      [] {
        {
          const EndingSignalsHeld held;
          raise(SIGTERM);
          WriteB();
          AddEndingAction(WriteA);
        }
        WriteC();
      },
      &status);
  EXPECT_EQ(written, "BA");
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  const std::string kept = RunChild(
      [] {
        sigset_t user;
        sigemptyset(&user);
        sigaddset(&user, SIGUSR1);
        (void)sigprocmask(SIG_BLOCK, &user, nullptr);
        { const EndingSignalsHeld held; }
        sigset_t now;
        (void)sigprocmask(SIG_BLOCK, nullptr, &now);
        if (sigismember(&now, SIGUSR1) == 1 && sigismember(&now, SIGTERM) == 0) WriteA();
      },
      &status);
  EXPECT_EQ(kept, "A");
}

TEST(EndingSignals, TakeNoMoreActionsThanThereArePlaces) {
  int status = 0;
  const std::string written = RunChild(
      [] {
        for (int i = 0; i < MaxEndingActions; ++i) {
          if (AddEndingAction(WriteA) != 1) WriteC();
        }
        if (AddEndingAction(WriteB) != 0) WriteC();
        if (AddEndingAction(nullptr) != 0) WriteC();
        raise(SIGTERM);
      },
      &status);
  EXPECT_EQ(written, std::string(MaxEndingActions, 'A'));
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
