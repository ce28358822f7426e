// kestrix in a real terminal: tmux runs it, types the dialog with real key
// presses (the arrow keys arrive as the terminal's escape sequences) and
// shows the screen.  A private tmux server (-L) keeps the test away from
// any tmux session of the user; it runs in a UTF-8 locale, so that it takes
// and shows UTF-8 text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/bmp_bytes.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"

namespace {

// Output of a shell command (standard output only).
std::string Shell(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// `text` as one word of the shell, also when it holds quotes itself (each
// ' becomes '\'').
std::string Quoted(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

class TmuxSession : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    tmux_ = "LC_ALL=C.UTF-8 tmux -L kestrix-test-" + std::to_string(getpid()) + " ";
  }
  void TearDown() override {
    if (!tmux_.empty()) (void)std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
  }

  // The whole pane with its history, wrapped lines joined.
  std::string Screen() { return Shell(tmux_ + "capture-pane -p -J -S - -t main"); }

  // Waits until the pane shows `text`; false after 30 seconds.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void SendKeys(const std::string& keys) {
    ASSERT_EQ(std::system((tmux_ + "send-keys -t main " + keys).c_str()), 0);
  }

  // Starts `command` in the pane, in the test's directory; the shell then
  // shows kestrix's exit status and whether the terminal has its line mode
  // back ("icanon", not "-icanon").  The trap keeps the shell alive when
  // Ctrl-C ends kestrix (a trap, unlike an ignored signal, is not inherited).
  // dash: the commands run under dash, which, unlike bash, does not give a
  // program's terminal settings back after it.
  void Start(const std::string& command, bool dash = false) {
    std::string line = "trap 'echo' INT; cd " + Quoted(dir.path().string()) + " && " + command +
                       "; echo EXIT=$?; stty -a | grep -o -e '-*icanon'; sleep 600";
    if (dash) line = "exec dash -c " + Quoted(line);
    ASSERT_EQ(std::system((tmux_ + "new-session -d -s main -x 160 -y 50 " + Quoted(line)).c_str()), 0);
  }

  // True while the pane's terminal is in raw mode (no line mode).
  bool TerminalIsRaw() {
    std::string tty = Shell(tmux_ + "display -p -t main '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return !tty.empty() && Shell("stty -a -F " + Quoted(tty)).find("-icanon") != std::string::npos;
  }

  // Answers the dialog after the camera name: PAL, permanent, Red.
  void AnswerPalPermanentRed() {
    ASSERT_TRUE(WaitFor("PAL / NTSC (P/N): ")) << Screen();
    SendKeys("p");
    ASSERT_TRUE(WaitFor("Temporary / Permanent Station (T/P): ")) << Screen();
    SendKeys("p");
    ASSERT_TRUE(WaitFor("Color (Cursor up / down / Enter): Red")) << Screen();
    SendKeys("Enter");
  }

  // Screen dumps written so far.
  int DumpCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("screen") && name.ends_with(".bmp")) ++count;
    }
    return count;
  }

  // Sends `key` (a tmux key name; none when empty) to the marking and
  // returns once the marking waits for the next key, which it then reads
  // as it comes.  The marking drops keys that come while it redraws, so the
  // key is sent only while it waits, and the wait is seen by a screen dump
  // (Alt+S) that it writes after the key: dumps of Alt+S sent before the key
  // number at most `probes_`, so a count beyond that comes from one after
  // it.  An Alt+S that came during the redraw was dropped, and another one
  // goes; an Alt+S read while the marking waits is dumped at once.
  bool MarkingKey(const std::string& key) {
    const int before = probes_;
    if (!key.empty()) SendKeys(key);
    for (int tries = 0; tries < 60; ++tries) {
      SendKeys("M-s");
      ++probes_;
      if (WaitUntil([&] { return DumpCount() > before; }, std::chrono::seconds(1))) return true;
    }
    return false;
  }

  int probes_ = 0;  // Alt+S sent to the marking

  std::string tmux_;
  TempDir dir;
};

TEST_F(TmuxSession, TheDialogRunsInATerminal) {
  Start(Quoted(KESTRIX_EXECUTABLE) + " " + Quoted(std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref") +
        " out.txt");
  ASSERT_TRUE(WaitFor("Camera Name: ")) << Screen();
  SendKeys("-l CAM1");
  SendKeys("Enter");
  ASSERT_TRUE(WaitFor("Camera Name: CAM1\nPAL / NTSC (P/N): ")) << Screen();
  SendKeys("p");
  ASSERT_TRUE(WaitFor("PAL / NTSC (P/N): PAL\nTemporary / Permanent Station (T/P): ")) << Screen();
  SendKeys("t");
  ASSERT_TRUE(WaitFor("Temporary\nColor (Cursor up / down / Enter): Red")) << Screen();
  SendKeys("Up");
  ASSERT_TRUE(WaitFor("Color (Cursor up / down / Enter): Grass Green")) << Screen();
  SendKeys("Down");
  SendKeys("Down");
  ASSERT_TRUE(WaitFor("Color (Cursor up / down / Enter): Turquoise")) << Screen();
  SendKeys("Enter");
  ASSERT_TRUE(WaitFor("EXIT=")) << Screen();
  ASSERT_TRUE(WaitFor("icanon")) << Screen();

  const std::string screen = Screen();
  EXPECT_NE(screen.find("Reading reference star positions ... ok!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Nominal lim. magnitude  : "), std::string::npos) << screen;
  const std::string result = "Result: CAM1,7f00ffff,51.5000,13.2500,120,";
  EXPECT_NE(screen.find(result), std::string::npos) << screen;
  EXPECT_NE(screen.find("EXIT=0\nicanon"), std::string::npos) << screen;
  const std::string file = ReadFileBytes(dir.File("out.txt"));
  EXPECT_EQ(file.rfind("CAM1,7f00ffff,51.5000,13.2500,120,", 0), 0U) << file;
  // The line on the screen is the line in the file.
  const std::size_t start = screen.find(result) + 8;
  EXPECT_EQ(screen.substr(start, file.size()), file);
}

// The name is edited as typed: CAM, Left, Left, X, Backspace, é gives the
// name shown, "CéAM" (é between C and A), and the line holds nothing else:
// no escape sequence, no control byte.
TEST_F(TmuxSession, TheCameraNameIsTheTextShown) {
  WriteFileBytes(dir.File("cam.ref"), ReadFileBytes(std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref"));
  Start(Quoted(KESTRIX_EXECUTABLE) + " cam.ref out.txt");
  ASSERT_TRUE(WaitFor("Camera Name: ")) << Screen();
  SendKeys("-l CAM");
  SendKeys("Left Left");
  SendKeys("-l X");
  SendKeys("BSpace");
  SendKeys("-l \xc3\xa9");
  ASSERT_TRUE(
      WaitFor("Camera Name: C\xc3\xa9"
              "AM"))
      << Screen();
  SendKeys("Enter");
  AnswerPalPermanentRed();
  ASSERT_TRUE(WaitFor("EXIT=0")) << Screen();

  const std::string file = ReadFileBytes(dir.File("out.txt"));
  EXPECT_EQ(file.rfind("C\xc3\xa9"
                       "AM,ffff0000,51.5000,13.2500,120,",
                       0),
            0U)
      << file;
  ASSERT_TRUE(file.ends_with('\n'));
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    EXPECT_GE(static_cast<unsigned char>(file[i]), 0x20) << "byte " << i << " of " << file;
  }
  EXPECT_NE(Screen().find("Result: C\xc3\xa9"
                          "AM,ffff0000,"),
            std::string::npos)
      << Screen();
}

// SIGALRM while the dialog waits for the camera name, under dash: the
// terminal has its line mode back and no output file is left.
TEST_F(TmuxSession, AnAlarmDuringTheDialogGivesTheTerminalBack) {
  if (std::system("dash -c : >/dev/null 2>&1") != 0) GTEST_SKIP() << "dash is not installed";
  const std::string example = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
  // The shell that runs kestrix writes its process id first.
  Start("dash -c " + Quoted("echo $$ > kestrix.pid; exec " + Quoted(KESTRIX_EXECUTABLE) + " " + Quoted(example) +
                           " out.txt"),
        true);
  ASSERT_TRUE(WaitFor("Camera Name: ")) << Screen();
  ASSERT_TRUE(WaitUntil([&] { return TerminalIsRaw(); }, std::chrono::seconds(30))) << Screen();
  const pid_t pid = static_cast<pid_t>(std::atoi(ReadFileBytes(dir.File("kestrix.pid")).c_str()));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGALRM), 0);
  ASSERT_TRUE(WaitFor("EXIT=")) << Screen();
  ASSERT_TRUE(WaitFor("icanon")) << Screen();
  // dash shows an end by signal n as 128 + n.
  EXPECT_NE(Screen().find("EXIT=" + std::to_string(128 + SIGALRM) + "\nicanon"), std::string::npos) << Screen();
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

// Standard output into a pipe whose reader goes during the dialog, under
// dash: the next write ends kestrix by SIGPIPE, the terminal has its line
// mode back and no output file is left.
TEST_F(TmuxSession, AClosedPipeDuringTheDialogGivesTheTerminalBack) {
  if (std::system("dash -c : >/dev/null 2>&1") != 0) GTEST_SKIP() << "dash is not installed";
  const std::string example = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
  // kestrix's status goes to status.txt; the reader leaves a mark when it goes.
  Start("{ " + Quoted(KESTRIX_EXECUTABLE) + " " + Quoted(example) +
            " out.txt; echo $? > status.txt; } | { sleep 1; : > gone; }",
        true);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir.File("gone")) && TerminalIsRaw(); },
                        std::chrono::seconds(30)))
      << Screen();
  SendKeys("-l CAM1");
  SendKeys("Enter");
  ASSERT_TRUE(WaitFor("EXIT=")) << Screen();
  ASSERT_TRUE(WaitFor("icanon")) << Screen();
  EXPECT_NE(Screen().find("EXIT=0\nicanon"), std::string::npos) << Screen();
  EXPECT_EQ(ReadFileBytes(dir.File("status.txt")), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

// Ctrl-C while the marking of a reference image waits for a key, two
// markers set: the output file keeps what it held, the terminal has its line
// mode back, no empty log file stays, and the next run appends one line.
TEST_F(TmuxSession, CtrlCDuringTheMarkingLeavesTheOutputFileAsItWas) {
  std::vector<std::uint8_t> pixels(384 * 288);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(80 + i % 150);
  WriteFileBytes(dir.File("image.bmp"), BuildBmp({384, 288, 8}, pixels));
  const std::string earlier = "an earlier line\n";
  WriteFileBytes(dir.File("out.txt"), earlier);
  const std::string example = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
  Start("KESTRIX_HEADLESS=1 " + Quoted(KESTRIX_EXECUTABLE) + " " + Quoted(example) + " image.bmp out.txt");
  ASSERT_TRUE(WaitFor("Camera Name: ")) << Screen();
  SendKeys("-l CAM1");
  SendKeys("Enter");
  AnswerPalPermanentRed();
  ASSERT_TRUE(MarkingKey("")) << "the marking does not wait for keys";
  for (const char* key : {"Enter", "Right", "Enter"}) ASSERT_TRUE(MarkingKey(key)) << key;
  SendKeys("C-c");
  ASSERT_TRUE(WaitFor("EXIT=")) << Screen();
  ASSERT_TRUE(WaitFor("icanon")) << Screen();
  EXPECT_NE(Screen().find("EXIT=130\nicanon"), std::string::npos) << Screen();

  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), earlier);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Kestrix.out")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Kestrix.err")));

  ::setenv("KESTRIX_HEADLESS", "1", 1);
  const ToolResult next = RunKestrix({example, "image.bmp", "out.txt"}, "CAM1\npp\r\r\x1b", dir.path());
  ASSERT_EQ(next.status, 0) << next.out;
  const std::string file = ReadFileBytes(dir.File("out.txt"));
  ASSERT_EQ(file.rfind(earlier, 0), 0U) << file;
  EXPECT_TRUE(IsExampleCameraLine(file.substr(earlier.size()), 1)) << file;
}

}  // namespace
