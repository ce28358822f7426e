// Runs of kestrix that end other than by Esc: a signal during the marking,
// a closed pipe during the dialog, an output file replaced during the
// marking, and a display that is named but cannot be reached.  The output
// file keeps what it held before the run, byte for byte, and the next run
// appends one whole line to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"
#include "tool/test_image.h"

namespace {

using std::chrono::seconds;

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
// Camera CAM1, PAL, permanent, Red.
const std::string kPalDialog = "CAM1\npp\r";
// A marker at the cursor's start, one a pixel to the right of it.
const std::string kTwoMarkers = std::string("\r\0\x4d\r", 4);
const std::string kAltS = std::string("\0\x1f", 2);
const std::string kEarlierLine = "an earlier line\n";

// Size of a screen dump: headers and grey palette (1078 bytes), then
// 1024 x 768 pixels.
constexpr std::uintmax_t kDumpSize = 1078 + 1024 * 768;

// Sets an environment variable (nullptr: removes it) for its own lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* former = std::getenv(name);
    if (former != nullptr) former_ = former;
    wasSet_ = former != nullptr;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (wasSet_) {
      ::setenv(name_.c_str(), former_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::string former_;
  bool wasSet_ = false;
};

class EndingRoad : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KESTRIX_HEADLESS", "1", 1);
    WriteFileBytes(dir.File("image.bmp"), GreyImage(384, 288));
    WriteFileBytes(dir.File("out.txt"), kEarlierLine);
  }

  bool Exists(const char* name) const { return std::filesystem::exists(dir.File(name)); }

  // Whether the first screen dump was written whole within 30 s: the
  // marking writes it while it waits for the key after the Alt+S.
  bool MarkingWaits() const {
    return WaitUntil(
        [&] {
          std::error_code error;
          return std::filesystem::file_size(dir.File("screen00.bmp"), error) == kDumpSize;
        },
        seconds(30));
  }

  // After a run that wrote nothing: a normal run appends exactly one line.
  void NextRunAppendsOneLine() {
    const ToolResult r =
        RunKestrix({kExample, "image.bmp", "out.txt"}, kPalDialog + kTwoMarkers + "\x1b", dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string file = ReadFileBytes(dir.File("out.txt"));
    ASSERT_EQ(file.rfind(kEarlierLine, 0), 0U) << file;
    EXPECT_TRUE(IsExampleCameraLine(file.substr(kEarlierLine.size()), 2)) << file;
  }

  TempDir dir;
};

struct SignalCase {
  const char* name;
  int signal;
  bool caught;  // false: SIGKILL, which leaves the log files of the marking
};

class EndingSignal : public EndingRoad, public testing::WithParamInterface<SignalCase> {};

// The signal comes while the marking waits for a key, after two markers.
TEST_P(EndingSignal, LeavesTheOutputFileAsItWas) {
  const SignalCase& c = GetParam();
  RunningKestrix run({kExample, "image.bmp", "out.txt"}, dir.path());
  run.Type(kPalDialog + kTwoMarkers + kAltS);
  // The dump is written while the loop waits for the key after it.
  ASSERT_TRUE(MarkingWaits()) << "the marking did not start";
  run.Signal(c.signal);
  int status = 0;
  ASSERT_TRUE(run.Ended(&status, seconds(30))) << "the signal did not end the run";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);

  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), kEarlierLine);
  if (c.caught) {
    // Both log files stayed empty and are gone.
    EXPECT_FALSE(Exists("Kestrix.out"));
    EXPECT_FALSE(Exists("Kestrix.err"));
  }
  NextRunAppendsOneLine();
}

// An output file that did not exist before the run does not exist after a
// signal ended it: it is created only for the line.
TEST_P(EndingSignal, LeavesAMissingOutputFileMissing) {
  const SignalCase& c = GetParam();
  RunningKestrix run({kExample, "image.bmp", "new.txt"}, dir.path());
  run.Type(kPalDialog + kTwoMarkers + kAltS);
  ASSERT_TRUE(MarkingWaits()) << "the marking did not start";
  run.Signal(c.signal);
  int status = 0;
  ASSERT_TRUE(run.Ended(&status, seconds(30))) << "the signal did not end the run";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_FALSE(Exists("new.txt"));
  if (c.caught) {
    EXPECT_FALSE(Exists("Kestrix.out"));
    EXPECT_FALSE(Exists("Kestrix.err"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    testing::Values(SignalCase{"Terminate", SIGTERM, true}, SignalCase{"HangUp", SIGHUP, true},
                    SignalCase{"Interrupt", SIGINT, true}, SignalCase{"Kill", SIGKILL, false},
                    SignalCase{"Alarm", SIGALRM, true}, SignalCase{"User1", SIGUSR1, true},
                    SignalCase{"BrokenPipe", SIGPIPE, true}, SignalCase{"CpuTimeLimit", SIGXCPU, true},
                    SignalCase{"VirtualTimer", SIGVTALRM, true}, SignalCase{"RealTime", SIGRTMIN + 1, true}),
    CaseName());

// The output file, replaced during the marking by a link to another of the
// run's files: that file keeps its bytes; the run fails with the message of
// an invalid output file in Kestrix.out.
struct ReplacedCase {
  const char* name;
  bool hardLink;
  const char* target;  // the file that out.txt becomes a link to
};

class ReplacedOutput : public EndingRoad, public testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedOutput, NeverGetsTheLine) {
  const ReplacedCase& c = GetParam();
  std::filesystem::copy_file(kExample, dir.File("cam.ref"));
  RunningKestrix run({"cam.ref", "image.bmp", "out.txt"}, dir.path());
  run.Type(kPalDialog + kTwoMarkers + kAltS);
  ASSERT_TRUE(MarkingWaits()) << "the marking did not start";
  const std::string before = ReadFileBytes(dir.File(c.target));
  std::filesystem::remove(dir.File("out.txt"));
  if (c.hardLink) {
    std::filesystem::create_hard_link(dir.File(c.target), dir.File("out.txt"));
  } else {
    std::filesystem::create_symlink(c.target, dir.File("out.txt"));
  }
  // Esc, then a key for "Press any key ... ".
  run.Type("\x1b ");
  int status = 0;
  ASSERT_TRUE(run.Ended(&status, seconds(30))) << "the run did not end";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(ReadFileBytes(dir.File(c.target)), before);
  EXPECT_EQ(ReadFileBytes(dir.File("cam.ref")), ReadFileBytes(kExample));
  EXPECT_EQ(ReadFileBytes(dir.File("image.bmp")), GreyImage(384, 288));
  EXPECT_NE(ReadFileBytes(dir.File("Kestrix.out")).find("ERROR: The output file name 'out.txt' is invalid!\n"),
            std::string::npos)
      << ReadFileBytes(dir.File("Kestrix.out"));
}

INSTANTIATE_TEST_SUITE_P(Links, ReplacedOutput,
                         testing::Values(ReplacedCase{"SymbolicLinkToTheReferenceStarFile", false, "cam.ref"},
                                         ReplacedCase{"HardLinkToTheImage", true, "image.bmp"},
                                         ReplacedCase{"SymbolicLinkToTheErrLog", false, "Kestrix.err"}),
                         CaseName());

// Standard output is a pipe whose reader goes away during the dialog: the
// next write ends the run by SIGPIPE, and the output file that it named is
// not created.
TEST_F(EndingRoad, AClosedPipeDuringTheDialogCreatesNoOutputFile) {
  int in[2];
  int out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  // SIGPIPE with its default action, whatever this test program inherited.
  const pid_t child =
      StartKestrix({kExample, "new.txt"}, dir.path(), in[0], out[1], [] { (void)std::signal(SIGPIPE, SIG_DFL); });
  close(in[0]);
  close(out[1]);
  const std::string keys = "CAM1\npp";
  ASSERT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  // Read until the colour prompt, then the reader goes.
  std::string screen;
  const std::string prompt = "Color (Cursor up / down / Enter): Red";
  char buffer[4096];
  while (screen.find(prompt) == std::string::npos) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  EXPECT_NE(screen.find(prompt), std::string::npos) << screen;
  ASSERT_EQ(write(in[1], "\r", 1), 1);
  close(in[1]);
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, seconds(30));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the run did not end";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  EXPECT_FALSE(Exists("new.txt"));
}

// A display number at which no X server listens: neither its socket nor
// its lock file exists.
std::string DisplayWithoutServer() {
  std::mt19937 random(std::random_device{}());
  for (int tries = 0; tries < 1000; ++tries) {
    const int number = 5000 + static_cast<int>(random() % 4000);
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
        !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
      return ":" + n;
    }
  }
  return "";
}

// DISPLAY names a display that no server answers: the run goes on headless
// with the warning and writes the line of a headless run.
TEST_F(EndingRoad, AnUnreachableDisplayGivesAHeadlessRun) {
  const std::string display = DisplayWithoutServer();
  ASSERT_FALSE(display.empty());
  const std::string keys = kPalDialog + kTwoMarkers + "\x1b";
  const ToolResult headless = RunKestrix({kExample, "image.bmp", "headless.txt"}, keys, dir.path());
  ASSERT_EQ(headless.status, 0) << headless.out;

  ToolResult r;
  {
    const ScopedVariable window("KESTRIX_HEADLESS", nullptr);
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedVariable x11("DISPLAY", display.c_str());
    // SDL's video subsystem keeps its D-Bus connection until the program
    // ends, also when it finds no display; the leak checker of a sanitizer
    // build cannot tell it from the project's memory.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const ScopedVariable leaks("ASAN_OPTIONS",
                               (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str());
    // A run that waits for the keys of a window nobody can see is killed
    // after 10 seconds and fails; a headless run takes well under one, also
    // in a sanitizer build.
    r = RunKestrix({kExample, "image.bmp", "out.txt"}, keys, dir.path(), seconds(10));
  }
  ASSERT_EQ(r.status, 0) << r.out;

  const std::string line = ReadFileBytes(dir.File("headless.txt"));
  EXPECT_TRUE(IsExampleCameraLine(line, 2)) << line;
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), kEarlierLine + line);
  const std::string warning = ReadFileBytes(dir.File("Kestrix.err"));
  EXPECT_EQ(warning.rfind("WARNING: No window can be opened (", 0), 0U) << warning;
  EXPECT_TRUE(warning.ends_with("); the image is not shown.\n")) << warning;
  EXPECT_FALSE(Exists("Kestrix.out"));
}

}  // namespace
