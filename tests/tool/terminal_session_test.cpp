// kestrix in a real terminal: tmux runs it, types the dialog with real key
// presses (the arrow keys arrive as the terminal's escape sequences) and
// shows the screen.  A private tmux server (-L) keeps the test away from
// any tmux session of the user.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "support/temp_dir.h"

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

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class TmuxSession : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    tmux_ = "tmux -L kestrix-test-" + std::to_string(getpid()) + " ";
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

  std::string tmux_;
  TempDir dir;
};

TEST_F(TmuxSession, TheDialogRunsInATerminal) {
  // After the tool: its exit status and whether the terminal has its line
  // mode back ("icanon", not "-icanon").
  const std::string command = "cd " + Quoted(dir.path().string()) + " && " +
                              Quoted(KESTRIX_EXECUTABLE) + " " +
                              Quoted(std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref") +
                              " out.txt; echo EXIT=$?; stty -a | grep -o -e '-*icanon'; sleep 600";
  ASSERT_EQ(std::system((tmux_ + "new-session -d -s main -x 160 -y 50 " + Quoted(command)).c_str()),
            0);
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

}  // namespace
