// A signal that comes the moment a run makes a file of its own: the new
// output file (without and with an image) and the log file of the marking.
// The test watches the run's directory (inotify) and sends SIGTERM on the
// file's creation; the run's writes into that file are held for good
// (syscall_listener.h), so that the file never holds a byte and the signal
// must end the run.  No empty file may be left: the output file did not
// exist before the run, and empty log files are deleted.
//
// Then the lock: another program holds the lock of the new output file as
// the signal comes.  The run waits for it a bounded time, then ends all the
// same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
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
};

class SignalAtCreation : public CreationRun, public testing::WithParamInterface<CreationCase> {};

TEST_P(SignalAtCreation, LeavesNoFileBehind) {
  const CreationCase& c = GetParam();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
  Start(c.args, c.keys, __NR_write);
  if (HasFatalFailure()) return;

  // A write into the file is never let through: a write that is let through
  // at once after the signal may still be done before the signal is taken.
  bool signalled = false;
  const auto deadline = steady_clock::now() + seconds(60);
  while (!Ended() && steady_clock::now() < deadline) {
    pollfd ready[2] = {{watch, POLLIN, 0}, {listener_->descriptor(), POLLIN, 0}};
    (void)poll(ready, 2, 20);
    if (!signalled && CreationRead(watch, c.created)) {
      ASSERT_EQ(kill(pid_, SIGTERM), 0);
      signalled = true;
    }
    seccomp_notif request{};
    if ((ready[1].revents & POLLIN) != 0 && listener_->Receive(&request, 0) &&
        !SyscallListener::OnFile(request, pid_, dir.File(c.created))) {
      listener_->Continue(request.id);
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
    testing::Values(CreationCase{"OutputOfTheFrameBorder", {"cam.ref", "new.txt"}, kPalDialog, "new.txt"},
                    CreationCase{"OutputOfTheMarking", {"cam.ref", "image.bmp", "new.txt"},
                                 kPalDialog + kTwoMarkers + "\x1b", "new.txt"},
                    // The marking then waits for further keys.
                    CreationCase{"LogOfTheMarking", {"cam.ref", "image.bmp", "new.txt"},
                                 kPalDialog + kTwoMarkers, "Kestrix.out"}),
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

}  // namespace
