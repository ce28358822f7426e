// A signal that comes the moment a run makes a file of its own: the new
// output file (without and with an image) and the log file of the marking.
// The test watches the run's directory (inotify) and sends SIGTERM on the
// file's creation; the run's first call into that file, its lock of the
// output file before the write or a write into the log, is held for good
// (syscall_listener.h), so that the file never holds a byte and the signal
// must end the run (the calls of the ending actions go through).  No empty file may be left: the output file did not
// exist before the run, and empty log files are deleted.
//
// Then the lock: another program holds the lock of the new output file as
// the signal comes.  The run waits for it a bounded time, then ends all the
// same.
//
// Then the line: a signal that comes as the run writes its line or after it,
// before the run has ended.  The run ends with status 0 and its line in the
// file, or by the signal with the file as it was: never by the signal with
// its line, which would tell a script to run it again.  Into a regular file
// the signal waits from just before the write, so the run ends with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bmp_bytes.h"
#include "support/case_name.h"
#include "support/syscall_listener.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"
#include "tool/test_image.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
// Camera CAM1, PAL, permanent, Red.
const std::string kPalDialog = "CAM1\npp\r";
// A marker at the cursor's start, one a pixel to the right of it.
const std::string kTwoMarkers = std::string("\r\0\x4d\r", 4);

// A run of kestrix in a directory of its own, its keys on a pipe that stays
// open (a run that wants more keys waits), its screen on /dev/null, and one
// system call of it on descriptors above 2 held by a listener.
class CreationRun : public testing::Test {
 protected:
  void SetUp() override {
    if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this processor";
    ::setenv("KESTRIX_HEADLESS", "1", 1);
    WriteFileBytes(dir.File("image.bmp"), GreyImage(384, 288));
    fs::copy_file(kExample, dir.File("cam.ref"));
  }
  void TearDown() override {
    if (keys_ >= 0) close(keys_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the run with `args` and `keys`, its calls `syscallNumber` held.
  void Start(const std::vector<std::string>& args, const std::string& keys, unsigned syscallNumber) {
    int sockets[2];
    int in[2];
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_GE(nothing, 0);
    ASSERT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    const int socket = sockets[1];
    const ChildSetup listen = [socket, syscallNumber] {
      const int descriptor = InstallSyscallListener(syscallNumber);
      if (descriptor < 0) _exit(123);
      SendDescriptor(socket, descriptor);
      close(descriptor);
    };
    pid_ = StartKestrix(args, dir.path().string(), in[0], nothing, listen, nothing);
    close(sockets[1]);
    close(in[0]);
    close(nothing);
    keys_ = in[1];
    const int descriptor = pid_ > 0 ? ReceiveDescriptor(sockets[0]) : -1;
    close(sockets[0]);
    ASSERT_GE(descriptor, 0) << "no seccomp listener";
    listener_ = std::make_unique<SyscallListener>(descriptor);
  }

  // True once the run has ended; its wait status is then in status_.
  bool Ended() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;
    return pid_ == 0;
  }

  bool Exists(const char* name) const { return fs::exists(dir.File(name)); }

  TempDir dir;
  pid_t pid_ = -1;
  int keys_ = -1;
  int status_ = 0;
  std::unique_ptr<SyscallListener> listener_;
};

// True when the inotify events waiting at `watch` tell of the creation of
// `name`; reads them all.
bool CreationRead(int watch, const std::string& name) {
  alignas(inotify_event) char buffer[4096];
  bool created = false;
  for (ssize_t n = 0; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if ((event->mask & IN_CREATE) != 0 && event->len > 0 && name == event->name) created = true;
      p += sizeof(inotify_event) + event->len;
    }
  }
  return created;
}

struct CreationCase {
  const char* name;
  std::vector<std::string> args;  // new.txt is the output, which does not exist
  std::string keys;
  const char* created;  // the file whose creation brings the signal
  unsigned held;        // the system call whose first call into it is held
};

class SignalAtCreation : public CreationRun, public testing::WithParamInterface<CreationCase> {};

TEST_P(SignalAtCreation, LeavesNoFileBehind) {
  const CreationCase& c = GetParam();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
  Start(c.args, c.keys, c.held);
  if (HasFatalFailure()) return;

  // The first call into the file is never let through: a call that is let
  // through at once after the signal may still be done before the signal is
  // taken, and from just before the write of the line on, the signal waits.
  bool signalled = false;
  bool held = false;
  const auto deadline = steady_clock::now() + seconds(60);
  while (!Ended() && steady_clock::now() < deadline) {
    pollfd ready[2] = {{watch, POLLIN, 0}, {listener_->descriptor(), POLLIN, 0}};
    (void)poll(ready, 2, 20);
    if (!signalled && CreationRead(watch, c.created)) {
      ASSERT_EQ(kill(pid_, SIGTERM), 0);
      signalled = true;
    }
    seccomp_notif request{};
    if ((ready[1].revents & POLLIN) != 0 && listener_->Receive(&request, 0)) {
      // Of the locks only the run's own, which waits: the ending action's
      // lock, which does not (LOCK_NB), goes through.
      const bool ownLock = request.data.nr != __NR_flock || request.data.args[1] == LOCK_EX;
      if (!held && ownLock && SyscallListener::OnFile(request, pid_, dir.File(c.created))) {
        held = true;
      } else {
        listener_->Continue(request.id);
      }
    }
  }
  close(watch);
  ASSERT_TRUE(signalled) << c.created << " was never created";
  ASSERT_TRUE(Ended()) << "the run did not end";
  ASSERT_TRUE(WIFSIGNALED(status_)) << status_;
  EXPECT_EQ(WTERMSIG(status_), SIGTERM);
  EXPECT_FALSE(Exists("new.txt"));
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SignalAtCreation,
    testing::Values(
        CreationCase{"OutputOfTheFrameBorder", {"cam.ref", "new.txt"}, kPalDialog, "new.txt", __NR_flock},
        CreationCase{"OutputOfTheMarking", {"cam.ref", "image.bmp", "new.txt"}, kPalDialog + kTwoMarkers + "\x1b",
                     "new.txt", __NR_flock},
        // The marking then waits for further keys.
        CreationCase{"LogOfTheMarking", {"cam.ref", "image.bmp", "new.txt"}, kPalDialog + kTwoMarkers,
                     "Kestrix.out", __NR_write}),
    CaseName());

// Another program takes the lock of the new output file before the run
// does, and the signal comes then: the run waits for the lock, at most about
// two seconds, to remove the file that it created.
struct LockCase {
  const char* name;
  milliseconds held;  // how long the other program keeps the lock
  bool removed;       // the run removed its file
};

class LockedAtTheSignal : public CreationRun, public testing::WithParamInterface<LockCase> {};

TEST_P(LockedAtTheSignal, IsWaitedForABoundedTime) {
  const LockCase& c = GetParam();
  Start({"cam.ref", "new.txt"}, kPalDialog, __NR_flock);
  if (HasFatalFailure()) return;
  // The run's lock of the file that it has just created.
  ASSERT_TRUE(listener_->HoldCallInto(dir.File("new.txt"), pid_, milliseconds(60000)))
      << "the run locked no new.txt";
  const int other = open(dir.File("new.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  const auto signalled = steady_clock::now();
  listener_->ReleaseUntil([&] { return Ended() || steady_clock::now() - signalled >= c.held; },
                          milliseconds(60000));
  const bool endedWhileLocked = Ended();
  const auto locked = steady_clock::now() - signalled;
  close(other);
  listener_->ReleaseUntil([&] { return Ended(); }, milliseconds(30000));
  ASSERT_TRUE(Ended()) << "the run did not end";
  ASSERT_TRUE(WIFSIGNALED(status_)) << status_;
  EXPECT_EQ(WTERMSIG(status_), SIGTERM);
  if (c.removed) {
    EXPECT_FALSE(endedWhileLocked) << "the run did not wait for the lock";
    EXPECT_FALSE(Exists("new.txt"));
  } else {
    // It gave up while the lock was still held, long before the other
    // program let go; the file stays, empty.
    EXPECT_TRUE(endedWhileLocked);
    EXPECT_LT(locked, seconds(5));
    EXPECT_EQ(ReadFileBytes(dir.File("new.txt")), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Holders, LockedAtTheSignal,
                         testing::Values(LockCase{"ReleasedWithinTheWait", milliseconds(500), true},
                                         LockCase{"KeptPastTheWait", milliseconds(20000), false}),
                         CaseName());

// One system call of the run into the output file is held as the signal
// comes: the write of the line, the unlock after it, or the close.
struct LineCase {
  const char* name;
  std::vector<std::string> args;  // out.txt holds an earlier line, new.txt does not exist
  std::string keys;
  const char* output;
  unsigned syscallNumber;
  int skip;  // calls of it into the output let through first
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kMarking = {"cam.ref", "image.bmp", "out.txt"};
const std::string kMarkingKeys = kPalDialog + kTwoMarkers + "\x1b";

// True when `signal` waits in the process `pid`: sent, and blocked (its
// single thread's status in /proc).
bool SignalWaits(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  unsigned long long pending = 0;
  unsigned long long blocked = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) pending = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
  }
  const unsigned long long bit = 1ULL << (signal - 1);
  return (pending & bit) != 0 && (blocked & bit) != 0;
}

class SignalAtTheLine : public CreationRun, public testing::WithParamInterface<LineCase> {
 protected:
  void SetUp() override {
    CreationRun::SetUp();
    WriteFileBytes(dir.File("out.txt"), kEarlier);
  }
  const std::string kEarlier = "an earlier line\n";
};

TEST_P(SignalAtTheLine, EndsWithTheLineOrByTheSignal) {
  const LineCase& c = GetParam();
  Start(c.args, c.keys, c.syscallNumber);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(listener_->HoldCallInto(dir.File(c.output), pid_, milliseconds(60000), c.skip))
      << "the run made no such call into " << c.output;
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  // The held call is let through only once the signal has either ended the
  // run or been found waiting: let through at once, the call might be done
  // before the signal is taken.  Other calls (those of the ending actions)
  // go through meanwhile.
  const auto deadline = steady_clock::now() + seconds(60);
  while (!Ended() && !SignalWaits(pid_, SIGTERM) && steady_clock::now() < deadline) {
    seccomp_notif request{};
    if (listener_->Receive(&request, 5)) listener_->Continue(request.id);
  }
  listener_->ReleaseUntil([&] { return Ended(); }, milliseconds(60000));
  ASSERT_TRUE(Ended()) << "the run did not end";
  const std::string before = std::string(c.output) == "out.txt" ? kEarlier : "";
  const std::string file = Exists(c.output) ? ReadFileBytes(dir.File(c.output)) : "";
  const bool written = file != before;
  // Held from just before the write, the signal waits.
  EXPECT_TRUE(WIFEXITED(status_)) << "ended by signal " << WTERMSIG(status_);
  if (WIFSIGNALED(status_)) {
    EXPECT_EQ(WTERMSIG(status_), SIGTERM);
    EXPECT_FALSE(written) << "ended by the signal with its line: " << file;
    EXPECT_EQ(Exists(c.output), before != "");
  } else {
    ASSERT_TRUE(WIFEXITED(status_)) << status_;
    EXPECT_EQ(WEXITSTATUS(status_), 0);
    // The earlier line, then the run's line, whole.
    EXPECT_EQ(file.rfind(before + "CAM1,ffff0000,51.5000,13.2500,120,", 0), 0U) << file;
    EXPECT_EQ(file.back(), '\n');
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), before == "" ? 1 : 2) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SignalAtTheLine,
    testing::Values(
        LineCase{"WriteOfTheFrameBorder", {"cam.ref", "out.txt"}, kPalDialog, "out.txt", __NR_write, 0},
        // The unlock comes after the lock that the write is made under.
        LineCase{"UnlockAfterTheFrameBorder", {"cam.ref", "out.txt"}, kPalDialog, "out.txt", __NR_flock, 1},
        LineCase{"CloseAfterTheFrameBorder", {"cam.ref", "out.txt"}, kPalDialog, "out.txt", __NR_close, 0},
        LineCase{"UnlockOfANewFile", {"cam.ref", "new.txt"}, kPalDialog, "new.txt", __NR_flock, 1},
        LineCase{"CloseOfANewFile", {"cam.ref", "new.txt"}, kPalDialog, "new.txt", __NR_close, 0},
        LineCase{"WriteOfTheMarking", kMarking, kMarkingKeys, "out.txt", __NR_write, 0},
        LineCase{"UnlockAfterTheMarking", kMarking, kMarkingKeys, "out.txt", __NR_flock, 1},
        LineCase{"CloseAfterTheMarking", kMarking, kMarkingKeys, "out.txt", __NR_close, 0}),
    CaseName());

// After its write the run waits for no other program, since the signals
// would wait as long: another program takes the lock of the new output file
// the moment the run lets go of it, and keeps it as the signal comes.
class AfterTheLine : public CreationRun {};

TEST_F(AfterTheLine, WaitsForNoLock) {
  Start({"cam.ref", "new.txt"}, kPalDialog, __NR_flock);
  if (HasFatalFailure()) return;
  // The unlock after the write, let through alone; the run's later calls
  // wait until the other program has the lock.
  ASSERT_TRUE(listener_->HoldCallInto(dir.File("new.txt"), pid_, milliseconds(60000), 1))
      << "the run did not unlock new.txt";
  const int other = open(dir.File("new.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  listener_->ContinueHeld();
  const auto deadline = steady_clock::now() + seconds(60);
  bool locked = false;
  while (!(locked = flock(other, LOCK_EX | LOCK_NB) == 0) && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_TRUE(locked);
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  listener_->ReleaseUntil([&] { return Ended(); }, milliseconds(10000));
  const bool endedWhileLocked = Ended();
  close(other);
  listener_->ReleaseUntil([&] { return Ended(); }, milliseconds(30000));
  ASSERT_TRUE(Ended()) << "the run did not end";
  EXPECT_TRUE(endedWhileLocked) << "the run waited for the other program's lock";
  ASSERT_TRUE(WIFEXITED(status_)) << "ended by signal " << WTERMSIG(status_);
  EXPECT_EQ(WEXITSTATUS(status_), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("new.txt")).rfind("CAM1,ffff0000,", 0), 0U);
}

}  // namespace
