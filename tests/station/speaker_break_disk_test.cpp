// Speaker gate, Ctrl-Break guard and disk tools, over the system control
// port, SIGINT, the file system and the fake or real free-space query.
#include "station/speaker_break_disk.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/ports.h"
#include "support/case_name.h"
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
    // Flags and a mask of its own, so that the action is known whole.
    struct sigaction counting {};
    counting.sa_handler = CountBreak;
    sigemptyset(&counting.sa_mask);
    sigaddset(&counting.sa_mask, SIGUSR1);
    counting.sa_flags = SA_RESTART | SA_NODEFER;
    sigaction(SIGINT, &counting, &original_);
    gBreaks = 0;
  }
  void TearDown() override {
    sigaction(SIGINT, &original_, nullptr);
    ResetSpeakerBreakDisk();
  }
  struct sigaction original_ {};
};

// The counting action of the fixture is installed, with its flags and mask.
void ExpectTheCountingActionWhole() {
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, &CountBreak);
  EXPECT_EQ(now.sa_flags & (SA_RESTART | SA_NODEFER | SA_SIGINFO | SA_RESETHAND), SA_RESTART | SA_NODEFER);
  EXPECT_EQ(sigismember(&now.sa_mask, SIGUSR1), 1);
  EXPECT_EQ(sigismember(&now.sa_mask, SIGUSR2), 0);
}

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

TEST_F(CtrlBreak, DisableTwiceThenRestoreGivesBackTheActionFoundFirst) {
  DisableCtrlBreak();
  DisableCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &NullBreakHandler);
  RestoreCtrlBreak();
  ExpectTheCountingActionWhole();
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 1);
}

// Each pair keeps what is installed when it starts, not what an earlier
// pair kept.
void OtherBreak(int) { gBreaks = gBreaks + 100; }

void InstallOtherBreak() {
  struct sigaction other {};
  other.sa_handler = OtherBreak;
  sigemptyset(&other.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &other, nullptr), 0);
}

TEST_F(CtrlBreak, ALaterPairKeepsTheActionInstalledThen) {
  DisableCtrlBreak();
  RestoreCtrlBreak();
  InstallOtherBreak();
  DisableCtrlBreak();
  RestoreCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &OtherBreak);
  RestoreCtrlBreak();  // nothing kept any more: the action stays
  EXPECT_EQ(InstalledHandler(), &OtherBreak);
}

// An action that the program installs while the guard is on is replaced by
// the null handler again on the next disable, and the restore still gives
// back the action found first, with its flags and mask.
TEST_F(CtrlBreak, DisableAfterAnotherActionWasInstalledPutsTheNullHandlerBack) {
  DisableCtrlBreak();
  InstallOtherBreak();
  DisableCtrlBreak();
  EXPECT_EQ(InstalledHandler(), &NullBreakHandler);
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 0);
  RestoreCtrlBreak();
  ExpectTheCountingActionWhole();
  raise(SIGINT);
  EXPECT_EQ(gBreaks, 1);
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

// The real query's figures, fed in by hand through the real conversion and
// the megabyte count: f_bavail (blocks an ordinary user may take) counts
// clusters of f_frsize bytes.  1000 x 32768 = 32,768,000 bytes = 31.25 MB;
// f_bfree (9000, with root's reserve) would give 281, f_bsize (4096) 3.
struct statvfs gKnownFigures;
int KnownFileSystem(DiskSpace* space) { return DiskSpaceOfFileSystem(gKnownFigures, space); }
void NoFlush() {}

class RealFreeSpace : public testing::Test {
 protected:
  void TearDown() override { SetDiskProvider(nullptr); }
};

TEST_F(RealFreeSpace, CountsTheUsersBlocksInUnitsOfTheFragmentSize) {
  gKnownFigures = {};
  gKnownFigures.f_bsize = 4096;
  gKnownFigures.f_frsize = 32768;
  gKnownFigures.f_blocks = 100000;
  gKnownFigures.f_bfree = 9000;
  gKnownFigures.f_bavail = 1000;
  const DiskProvider known{KnownFileSystem, NoFlush};
  SetDiskProvider(&known);
  EXPECT_EQ(FreeDiskMegabytes(), 31);
  gKnownFigures.f_frsize = 0;  // no unit: unknown
  EXPECT_EQ(FreeDiskMegabytes(), 0);
}

// The real query end to end, exactly, on a file system that no other
// process can reach: a tmpfs of 64 MiB mounted in a mount namespace of a
// child process of its own, which is the child's current directory.  Empty
// it has 64 MiB free; a file of 10 MiB (whole pages) takes 10 of them.
// The child writes both counts to the pipe, or "none" when this system
// gives it no namespace (a container without the right to mount).
void MeasurePrivateFileSystem(const std::string& mountPoint, int out) {
  auto say = [out](const std::string& text) { (void)!::write(out, text.data(), text.size()); };
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return say("none");
  WriteFileBytes("/proc/self/setgroups", "deny");
  WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("kestrix-test", mountPoint.c_str(), "tmpfs", 0, "size=64m") != 0 ||
      ::chdir(mountPoint.c_str()) != 0) {
    return say("none");
  }
  const int empty = FreeDiskMegabytes();
  WriteFileBytes("ten", std::string(10u << 20, 'x'));
  say(std::to_string(empty) + " " + std::to_string(FreeDiskMegabytes()));
}

TEST_F(RealFreeSpace, IsExactOnAFileSystemOfItsOwn) {
  TempDir dir;
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    MeasurePrivateFileSystem(dir.path().string(), pipe[1]);
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buffer[64];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (said == "none") {
    GTEST_SKIP() << "no mount namespace of its own on this system";
  }
  EXPECT_EQ(said, "64 54");
}

}  // namespace
