// Two runs of the built kestrix append to one output file that has room for
// one line only, and the first run is held inside its write of the line
// while the second runs: the second appends meanwhile, or waits for the
// first.  When the held write fails and is rolled back, only the first
// run's bytes may go.  Every run that reports success has its whole line in
// the file; nothing else is added.
//
// The first run is held by a seccomp filter that hands its writes to
// descriptors above 2 to this test (a user notification): the test lets
// every write through at once, except the one into the output file, which
// it lets through only after the second run has ended or waits for a lock.
// The room is made in two ways: a small tmpfs filled up (mounted in a mount
// namespace of its own; skipped where that is not allowed), and a file-size
// limit of the first run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"
#include "tool/small_file_system.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

// Installs the filter that hands write(fd > 2) to a listener; returns the
// listener's descriptor, or -1.
int InstallWriteListener() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// A message of one byte with room for one descriptor beside it, for
// passing a descriptor over a Unix socket.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};

  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

void SendDescriptor(int socket, int descriptor) {
  DescriptorMessage m;
  cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  (void)sendmsg(socket, &m.message, 0);
}

int ReceiveDescriptor(int socket) {
  DescriptorMessage m;
  if (recvmsg(socket, &m.message, 0) != 1) return -1;
  cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
  int descriptor = -1;
  std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
  return descriptor;
}

// One kestrix run with its keys from a file and its screen into a pipe
// (which holds far more than a run prints; a file would count against the
// file-size limit).
struct Process {
  pid_t pid = -1;
  int status = -1;  // exit status, -1 until it ended normally
  int screen = -1;  // reading end of the screen's pipe
};

// Everything the run printed; once it has ended.
std::string Screen(Process* run) {
  std::string text;
  char buffer[4096];
  for (ssize_t n = 0; run->screen >= 0 && (n = read(run->screen, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (run->screen >= 0) close(run->screen);
  run->screen = -1;
  return text;
}

// Starts kestrix; `held`: under the write listener, whose descriptor is
// stored in *listener; fileSizeLimit: RLIMIT_FSIZE, 0 for none.
Process Start(const std::vector<std::string>& args, const std::string& directory, const std::string& keys,
              bool held, rlim_t fileSizeLimit, int* listener) {
  int sockets[2] = {-1, -1};
  int screen[2] = {-1, -1};
  if (held && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return {};
  if (pipe2(screen, O_CLOEXEC) != 0) return {};
  Process run;
  run.pid = fork();
  if (run.pid == 0) {
    const int in = open(keys.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(screen[1], 1) < 0 || chdir(directory.c_str()) != 0) _exit(120);
    close(in);
    if (fileSizeLimit != 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    }
    if (held) {
      const int descriptor = InstallWriteListener();
      if (descriptor < 0) _exit(123);
      SendDescriptor(sockets[1], descriptor);
      close(descriptor);
    }
    std::vector<char*> argv{const_cast<char*>("kestrix")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KESTRIX_EXECUTABLE, argv.data());
    _exit(121);
  }
  if (held) {
    close(sockets[1]);
    *listener = run.pid > 0 ? ReceiveDescriptor(sockets[0]) : -1;
    close(sockets[0]);
  }
  close(screen[1]);
  run.screen = screen[0];
  return run;
}

bool Ended(Process* run) {
  if (run->pid <= 0) return true;
  int status = 0;
  if (waitpid(run->pid, &status, WNOHANG) != run->pid) return false;
  run->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run->pid = 0;
  return true;
}

void Kill(Process* run) {
  if (run->pid <= 0) return;
  kill(run->pid, SIGKILL);
  waitpid(run->pid, nullptr, 0);
  run->pid = 0;
}

// True when /proc/locks shows process `pid` waiting for a lock.
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
  }
  return false;
}

// The writes of the held run, one notification at a time.
class WriteListener {
 public:
  explicit WriteListener(int descriptor) : descriptor_(descriptor) {}
  ~WriteListener() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  WriteListener(const WriteListener&) = delete;
  WriteListener& operator=(const WriteListener&) = delete;

  // Lets every write through until one goes into the file `path`, which is
  // held; false when none comes within `limit` or the run ends.
  bool HoldWriteInto(const fs::path& path, pid_t pid, milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{descriptor_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0 || (ready.revents & POLLIN) == 0) {
        if ((ready.revents & POLLHUP) != 0) return false;
        continue;
      }
      seccomp_notif request{};
      if (ioctl(descriptor_, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) return false;
      std::error_code error;
      const fs::path target = fs::read_symlink(
          "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(request.data.args[0]), error);
      if (!error && fs::equivalent(target, path, error)) {
        held_ = request.id;
        return true;
      }
      Continue(request.id);
    }
    return false;
  }

  // Lets the held write through, and every later one as it comes, until
  // `run` ends or `limit` has passed.
  void ReleaseUntilEnded(Process* run, milliseconds limit) {
    Continue(held_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended(run) && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{descriptor_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) continue;
      seccomp_notif request{};
      if (ioctl(descriptor_, SECCOMP_IOCTL_NOTIF_RECV, &request) == 0) Continue(request.id);
    }
  }

 private:
  void Continue(std::uint64_t id) {
    seccomp_notif_resp response{};
    response.id = id;
    response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    (void)ioctl(descriptor_, SECCOMP_IOCTL_NOTIF_SEND, &response);
  }

  int descriptor_;
  std::uint64_t held_ = 0;
};

struct RoomCase {
  const char* name;
  bool fullFileSystem;  // else a file-size limit of the held run
};

class ConcurrentAppend : public testing::TestWithParam<RoomCase> {
 protected:
  void TearDown() override {
    Kill(&held_);
    Kill(&other_);
    (void)Screen(&held_);
    (void)Screen(&other_);
  }

  TempDir dir;
  fs::path outputDir_ = dir.path() / "fs";
  SmallFileSystem small_;  // a tmpfs of 64 KiB at outputDir_, when mounted
  Process held_;
  Process other_;
};

// The lines of `text` after `prefix`, each with its line end.
std::vector<std::string> LinesAfter(const std::string& text, std::size_t prefix) {
  std::vector<std::string> lines;
  std::size_t start = prefix;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

TEST_P(ConcurrentAppend, ARolledBackWriteRemovesOnlyItsOwnBytes) {
  if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this processor";
  const RoomCase& c = GetParam();
  fs::create_directory(outputDir_);
  if (c.fullFileSystem && !small_.Mount(outputDir_, "64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  ::setenv("KESTRIX_HEADLESS", "1", 1);
  const std::string work = dir.path().string();
  WriteFileBytes(dir.File("held.keys"), "CAMA\npp\r");
  WriteFileBytes(dir.File("other.keys"), "CAMB\npp\r");

  // The length of one line of the example camera (both runs' lines are as
  // long: their names have four letters), from a run on its own.
  const ToolResult probe = RunKestrix({kExample, "probe.txt"}, "CAMP\npp\r", work);
  ASSERT_EQ(probe.status, 0) << probe.out;
  const std::size_t line = ReadFileBytes(dir.File("probe.txt")).size();
  ASSERT_TRUE(IsExampleCameraLine(ReadFileBytes(dir.File("probe.txt")).replace(0, 4, "CAM1"), 40));
  // Room after the earlier text for one line and a half: one run's line
  // fits, the other's after it does not.
  const std::size_t room = line + line / 2;
  const fs::path output = outputDir_ / "out.txt";
  std::string earlier;
  rlim_t limit = 0;
  if (c.fullFileSystem) {
    // tmpfs counts whole pages: the earlier text ends `room` bytes before
    // the end of its page, and every other page is taken.
    constexpr std::size_t kPage = 4096;
    ASSERT_LT(room + 2, kPage);
    earlier = std::string(kPage - room - 1, 'e') + "\n";
    WriteFileBytes(output.string(), earlier);
    ASSERT_TRUE(FillUp(outputDir_)) << "the tmpfs is not full";
  } else {
    earlier = "an earlier line\n";
    WriteFileBytes(output.string(), earlier);
    limit = earlier.size() + room;
  }

  int listenerDescriptor = -1;
  held_ = Start({kExample, "fs/out.txt"}, work, dir.File("held.keys"), true, limit, &listenerDescriptor);
  ASSERT_GE(listenerDescriptor, 0) << "no seccomp listener";
  WriteListener listener(listenerDescriptor);
  ASSERT_TRUE(listener.HoldWriteInto(output, held_.pid, milliseconds(60000)))
      << "the first run wrote nothing into the output file: " << (Kill(&held_), Screen(&held_));

  // The second run, while the first is inside its write: it appends its line
  // or waits for the first run's lock.
  other_ = Start({kExample, "fs/out.txt"}, work, dir.File("other.keys"), false, 0, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Ended(&other_) || WaitsForALock(other_.pid); }, milliseconds(60000)))
      << "the second run neither ended nor waited";

  listener.ReleaseUntilEnded(&held_, milliseconds(60000));
  ASSERT_TRUE(Ended(&held_)) << "the first run did not end";
  ASSERT_TRUE(WaitUntil([&] { return Ended(&other_); }, milliseconds(60000))) << "the second run did not end";

  const std::string file = ReadFileBytes(output.string());
  const std::string heldScreen = Screen(&held_);
  const std::string otherScreen = Screen(&other_);
  ASSERT_EQ(file.rfind(earlier, 0), 0U) << "the earlier text changed";
  std::vector<std::string> expected;
  for (const auto& [status, name, screen] : {std::tuple{held_.status, "CAMA", heldScreen},
                                             std::tuple{other_.status, "CAMB", otherScreen}}) {
    if (status == 0) {
      expected.push_back(name);
    } else {
      EXPECT_EQ(status, 255) << name << " ended by a signal";
      EXPECT_NE(screen.find("ERROR: Could not write to the output file 'fs/out.txt'!\n"), std::string::npos)
          << name << ": " << screen;
    }
  }
  // Not both can fail: one line fits.
  EXPECT_FALSE(expected.empty());
  std::vector<std::string> found;
  for (const std::string& text : LinesAfter(file, earlier.size())) {
    std::string probeForm = text;
    EXPECT_TRUE(probeForm.size() > 4 && IsExampleCameraLine(probeForm.replace(0, 4, "CAM1"), 40))
        << "not a whole line: " << text;
    found.push_back(text.substr(0, 4));
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected) << "runs that succeeded: " << expected.size() << "; the file after the earlier text:\n"
                             << file.substr(earlier.size());
}

INSTANTIATE_TEST_SUITE_P(Rooms, ConcurrentAppend,
                         testing::Values(RoomCase{"FullFileSystem", true}, RoomCase{"FileSizeLimit", false}),
                         CaseName());

}  // namespace
