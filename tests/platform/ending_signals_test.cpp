// The actions for a program that a signal ends: each child process below
// registers actions that write a letter to a pipe, then gets a signal.
#include "platform/ending_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>

#include "support/case_name.h"
#include "support/syscall_listener.h"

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

// Held until the exit, a signal is never taken when the program ends by its
// own exit; given back, it is taken at once.
TEST(EndingSignals, HeldUntilTheExitAreNeverTaken) {
  int status = 0;
  const std::string exited = RunChild(
      [] {
        AddEndingAction(WriteA);
        HoldEndingSignalsUntilExit();
        HoldEndingSignalsUntilExit();  // a second call changes nothing
        raise(SIGTERM);
        WriteB();
      },
      &status);
  EXPECT_EQ(exited, "B");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string released = RunChild(
      [] {
        AddEndingAction(WriteA);
        HoldEndingSignalsUntilExit();
        raise(SIGTERM);
        WriteB();
        ReleaseEndingSignalsHeldUntilExit();
        WriteC();
      },
      &status);
  EXPECT_EQ(released, "BA");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Real faults, each made by the process itself.

void ReadAnUnreadablePage() {  // SIGSEGV
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) (void)*static_cast<volatile char*>(page);
}

void ReadBeyondTheEndOfAMappedFile() {  // SIGBUS
  const int empty = memfd_create("empty", MFD_CLOEXEC);
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, empty, 0);
  if (page != MAP_FAILED) (void)*static_cast<volatile char*>(page);
}

__attribute__((no_sanitize("undefined"))) void DivideByZero() {  // SIGFPE
  // Both operands read at run time: 1 / x alone compiles to no division.
  volatile int one = 1;
  volatile int zero = 0;
  volatile int quotient = one / zero;
  (void)quotient;
}

#if defined(__x86_64__)
void RunAnUndefinedInstruction() { asm volatile("ud2"); }  // SIGILL
void RunABreakpoint() { asm volatile("int3"); }            // SIGTRAP
#elif defined(__aarch64__)
void RunAnUndefinedInstruction() { asm volatile("udf #0"); }
void RunABreakpoint() { asm volatile("brk #0"); }
#endif

// A system call that a seccomp filter answers with SIGSYS: getppid.
void MakeAForbiddenSystemCall() {  // SIGSYS
#if defined(__x86_64__) || defined(__aarch64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getppid, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return;
  }
  (void)syscall(SYS_getppid);
#endif
}

struct FaultCase {
  const char* name;
  int signal;
  void (*fault)();
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultWhileHeld : public testing::TestWithParam<FaultCase> {};

// A fault cannot wait: the kernel ends a program at once, without its
// actions, when the fault's signal is blocked.  So the hold leaves the faults
// free: their handler runs the actions, and the program ends by the fault.
TEST_P(FaultWhileHeld, StillRunsTheActions) {
  const FaultCase& c = GetParam();
  int status = 0;
  const std::string written = RunChild(
      [&c] {
        const rlimit noCore{0, 0};
        (void)setrlimit(RLIMIT_CORE, &noCore);
        AddEndingAction(WriteA);
        // A fault that a sanitizer handles itself has no ending handler.
        struct sigaction fault {};
        struct sigaction ending {};
        (void)sigaction(c.signal, nullptr, &fault);
        (void)sigaction(SIGTERM, nullptr, &ending);
        if (fault.sa_handler != ending.sa_handler) {
          WriteC();
          return;
        }
        const EndingSignalsHeld held;
        c.fault();
        WriteB();
      },
      &status);
  if (written == "C") GTEST_SKIP() << "a sanitizer handles " << strsignal(c.signal) << " itself";
  EXPECT_EQ(written, "A");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal) << strsignal(WTERMSIG(status));
}

const FaultCase kFaults[] = {
    {"SegmentationFault", SIGSEGV, ReadAnUnreadablePage},
    {"BusError", SIGBUS, ReadBeyondTheEndOfAMappedFile},
    {"DivisionByZero", SIGFPE, DivideByZero},
#if defined(__x86_64__) || defined(__aarch64__)
    {"IllegalInstruction", SIGILL, RunAnUndefinedInstruction},
    {"Breakpoint", SIGTRAP, RunABreakpoint},
    {"ForbiddenSystemCall", SIGSYS, MakeAForbiddenSystemCall},
#endif
    // Also sent as a signal, a fault is taken at once.
    {"RaisedSegmentationFault", SIGSEGV, [] { (void)raise(SIGSEGV); }},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultWhileHeld, testing::ValuesIn(kFaults), CaseName());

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
