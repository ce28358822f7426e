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
#include "support/small_file_system.h"
#include "support/syscall_listener.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";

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
      const int descriptor = InstallSyscallListener(__NR_write);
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
  SyscallListener listener(listenerDescriptor);
  ASSERT_TRUE(listener.HoldCallInto(output, held_.pid, milliseconds(60000)))
      << "the first run wrote nothing into the output file: " << (Kill(&held_), Screen(&held_));

  // The second run, while the first is inside its write: it appends its line
  // or waits for the first run's lock.
  other_ = Start({kExample, "fs/out.txt"}, work, dir.File("other.keys"), false, 0, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Ended(&other_) || WaitsForALock(other_.pid); }, milliseconds(60000)))
      << "the second run neither ended nor waited";

  listener.ReleaseUntil([&] { return Ended(&held_); }, milliseconds(60000));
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
