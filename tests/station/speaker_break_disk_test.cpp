// Speaker gate, Ctrl-Break guard and disk tools, over the system control
// port, SIGINT, the file system and the fake or real free-space query.
#include "station/speaker_break_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/fake_devices.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Speaker : public testing::Test {
 protected:
  void SetUp() override { ResetSpeakerBreakDisk(); }
  void TearDown() override {
    ResetSpeakerBreakDisk();
    PortOut(SystemControlPort, 0);
  }
};

TEST_F(Speaker, OpensTheGateAndConnectsTheSpeakerThenGivesThePortBack) {
  PortOut(SystemControlPort, 0x30);
  SpeakerOn();
  EXPECT_EQ(PortIn(SystemControlPort), 0x33);
  SpeakerRestore();
  EXPECT_EQ(PortIn(SystemControlPort), 0x30);
}

TEST_F(Speaker, RestoreWithoutSpeakerOnWritesZero) {
  PortOut(SystemControlPort, 0x30);
  SpeakerRestore();
  EXPECT_EQ(PortIn(SystemControlPort), 0x00);
}

// The action that the program had before the guard: counts its calls.
volatile std::sig_atomic_t gBreaks = 0;
void CountBreak(int) { gBreaks = gBreaks + 1; }

void (*InstalledHandler())(int) {
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  return now.sa_handler;
}

class CtrlBreak : public testing::Test {
 protected:
  void SetUp() override {
    ResetSpeakerBreakDisk();
    struct sigaction counting {};
    counting.sa_handler = CountBreak;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGINT, &counting, &original_);
    gBreaks = 0;
  }
  void TearDown() override {
    sigaction(SIGINT, &original_, nullptr);
    ResetSpeakerBreakDisk();
  }
  struct sigaction original_ {};
};

TEST_F(CtrlBreak, IsIgnoredWhileDisabledAndTheOldActionComesBack) {
  DisableCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &NullBreakHandler);
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 0);
  RestoreCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &CountBreak);
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 1);
}

TEST_F(CtrlBreak, ASecondDisableKeepsTheNullHandlerToRestore) {
  DisableCtrlBreak();
  DisableCtrlBreak();
  RestoreCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &NullBreakHandler);
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 0);
}

TEST_F(CtrlBreak, RestoreWithoutDisableKeepsTheCurrentAction) {
  RestoreCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &CountBreak);
}

// A tree in a temporary directory, with the test's current directory in it.
class DeleteTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    root_ = fs::canonical(dir_.path());
  }
  void TearDown() override { fs::current_path(start_); }

  static void Touch(const fs::path& file) { WriteFileBytes(file.string(), "x"); }

  TempDir dir_;
  fs::path root_;
  fs::path start_;
};

TEST_F(DeleteTreeTest, DeletesTheTreeButNotWhatItsLinksPointTo) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside / "kept");
  Touch(outside / "kept" / "file");
  const fs::path tree = root_ / "tree";
  fs::create_directories(tree / "a" / "b");
  Touch(tree / "a" / "b" / "deep");
  Touch(tree / "top");
  fs::create_directory_symlink(outside, tree / "a" / "to-outside");
  fs::create_symlink(outside / "kept" / "file", tree / "to-file");

  DeleteTree(tree.c_str());
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "kept" / "file"));
}

TEST_F(DeleteTreeTest, ALinkGivenAsThePathIsDeletedNotFollowed) {
  fs::create_directories(root_ / "target" / "sub");
  fs::create_directory_symlink(root_ / "target", root_ / "link");
  DeleteTree((root_ / "link").c_str());
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "link")));
  EXPECT_TRUE(fs::exists(root_ / "target" / "sub"));
}

TEST_F(DeleteTreeTest, ThePathIsTakenLiterally) {
  fs::current_path(root_);
  fs::create_directory("x; touch y");
  Touch("x; touch y/inner");
  fs::create_directory("w1");
  fs::create_directory("w2");
  DeleteTree("x; touch y");
  DeleteTree("w*");
  EXPECT_FALSE(fs::exists("x; touch y"));
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_TRUE(fs::exists("w1"));
  EXPECT_TRUE(fs::exists("w2"));
}

TEST_F(DeleteTreeTest, APathOfAnyLengthIsDeleted) {
  // Far beyond the 244 characters a DOS command line took.
  fs::path deep = root_;
  for (int i = 0; i < 20; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  fs::create_directories(deep);
  Touch(deep / "file");
  const fs::path top = root_ / std::string(40, 'a');
  ASSERT_GT(deep.string().size(), 800u);
  DeleteTree(deep.c_str());
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_TRUE(fs::exists(deep.parent_path()));
  DeleteTree(top.c_str());
  EXPECT_FALSE(fs::exists(top));
}

TEST_F(DeleteTreeTest, RefusesTheCurrentDirectoryAndTheDirectoriesAboveIt) {
  const fs::path here = root_ / "a" / "b";
  fs::create_directories(here);
  Touch(here / "file");
  fs::current_path(here);
  const std::vector<std::string> paths = {"",
                                          ".",
                                          "./",
                                          "..",
                                          "../..",
                                          "../b",
                                          (root_ / "a" / "b").string(),
                                          (root_ / "a").string(),
                                          root_.string(),
                                          (root_ / "a" / ".." / "a").string()};
  for (const std::string& path : paths) {
    DeleteTree(path.c_str());
    ASSERT_TRUE(fs::exists(here / "file")) << "'" << path << "'";
  }
  DeleteTree(nullptr);
  EXPECT_TRUE(fs::exists(here / "file"));
}

struct SpaceCase {
  std::string name;
  bool known;
  DiskSpace space;
  int megabytes;
};

class FreeSpace : public testing::TestWithParam<SpaceCase> {};

TEST_P(FreeSpace, IsWholeMegabytesRoundedDown) {
  FakeDisk disk;
  disk.known = GetParam().known;
  disk.space = GetParam().space;
  EXPECT_EQ(FreeDiskMegabytes(), GetParam().megabytes);
}

// By hand: 1000 x 64 x 512 = 32,768,000 bytes = 31.25 MB; 256 x 8 x 512 =
// 1,048,576 = 1 MB; 2047 x 512 = 1,048,064 < 1 MB; 2^40 clusters of 4096
// bytes = 2^52 bytes = 2^32 MB, beyond INT_MAX.
INSTANTIATE_TEST_SUITE_P(Disk, FreeSpace,
                         testing::Values(SpaceCase{"ThirtyOneAndAQuarter", true, {1000, 64, 512}, 31},
                                         SpaceCase{"ExactlyOne", true, {256, 8, 512}, 1},
                                         SpaceCase{"JustBelowOne", true, {2047, 1, 512}, 0},
                                         SpaceCase{"BeyondIntMax", true, {1ull << 40, 1, 4096}, INT_MAX},
                                         SpaceCase{"Unknown", false, {1000, 64, 512}, 0}),
                         CaseName());

// The write-back goes to the platform's disks, once per call (the real one
// is sync, whose effect a test cannot see short of a power cut).
TEST(DiskCache, FlushWritesTheDisksBackOncePerCall) {
  FakeDisk disk;
  FlushDiskCache();
  EXPECT_EQ(disk.flushes, 1);
  FlushDiskCache();
  EXPECT_EQ(disk.flushes, 2);
}

TEST(RealFreeSpace, AgreesWithStat) {
  ChildProcess stat({FindProgram("stat"), "-f", "-c", "%a %S", "."});
  std::string line;
  ASSERT_TRUE(stat.ReadLine(&line, 5000));
  const auto blank = line.find(' ');
  ASSERT_NE(blank, std::string::npos);
  const unsigned long long available = std::stoull(line.substr(0, blank));
  const unsigned long long blockSize = std::stoull(line.substr(blank + 1));
  const auto expected = std::min<unsigned long long>(available * blockSize >> 20, INT_MAX);
  // Within 1: other processes write to the disk meanwhile.
  EXPECT_NEAR(FreeDiskMegabytes(), static_cast<double>(expected), 1.0);
}

}  // namespace
