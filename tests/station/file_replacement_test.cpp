// How the three writers that replace a file (WriteBmp8, HalveBmpFile,
// HalveSegmentFile) treat their destination: a read-only file of the user's
// own, another user's file that the user may not write, a directory that
// allows no new file (the destination written in place: its room, its
// mode, a FIFO, a file put in its place meanwhile), a directory without a
// free inode, a name of the longest length a directory entry allows, and a
// signal that ends the program while the new file is being written.
#include "station/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/imaging_fixture.h"
#include "station/bmp8.h"
#include "station/segment_file.h"
#include "station/station_files.h"
#include "support/bounded_call.h"
#include "support/case_name.h"
#include "support/small_file_system.h"
#include "support/syscall_listener.h"
#include "support/temp_dir.h"

namespace {

enum class Writer { WriteBmp8, HalveBmpFile, HalveSegmentFile };

struct WriterCase {
  std::string name;
  Writer writer;
  // Bytes of the file written: WriteBmp8 writes 384 x 288 (1078 header
  // bytes, rows of 384 need no padding); HalveBmpFile makes 384 x 288 of
  // 768 x 576; the segment file of 100 frames of one 200-byte run becomes
  // 8 header bytes, one 4-byte descriptor and 100 records of 100 bytes.
  std::size_t writtenBytes;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kFrameFileBytes = 1078 + 384 * 288;
constexpr int kSegmentFrames = 100;

// Files may grow to this size, bytes: less than any of the files written.
constexpr rlim_t kFileSizeLimit = 4096;

class FileReplacement : public ImagingTest, public ::testing::WithParamInterface<WriterCase> {
 protected:
  void SetUp() override {
    ImagingTest::SetUp();
    MappControl(ImagingErrorPrint, ImagingPrintDisable);
    switch (GetParam().writer) {
      case Writer::WriteBmp8:
        break;
      case Writer::HalveBmpFile:
        source_ = StationBmp(dir_, "grey768");
        ASSERT_FALSE(source_.empty()) << "python3-pil is needed";
        break;
      case Writer::HalveSegmentFile: {
        // FrameCount -100 (full resolution), RecordLength 200, RunCount 1,
        // ScaleValue 0, the run (0, 200), then the records.
        std::string file =
            std::string("\x9c\xff\xc8\x00\x01\x00\x00\x00", 8) + std::string("\x00\x00\xc8\x00", 4);
        for (int i = 0; i < kSegmentFrames * 200; ++i) file.push_back(static_cast<char>(i));
        source_ = dir_.File("full.seg");
        WriteFileBytes(source_, file);
        break;
      }
    }
  }

  // Runs the writer of the case for `dest`; its result.
  int Write(const std::string& dest) {
    switch (GetParam().writer) {
      case Writer::WriteBmp8:
        return WriteBmp8(dest.c_str(), 384, 288, pixels_.data());
      case Writer::HalveBmpFile:
        return HalveBmpFile(sys_, source_.c_str(), dest.c_str());
      case Writer::HalveSegmentFile:
        return HalveSegmentFile(source_.c_str(), dest.c_str());
    }
    return -100;
  }

  // What the directory holds: the names, and the destination's and the
  // source's bytes (compared, not printed: they are large).
  struct Snapshot {
    std::set<std::string> names;
    std::string dest;
    std::string source;
  };
  Snapshot Take(const std::string& dest) const {
    return {DirectoryEntries(dir_.path()), ReadFileBytes(dest),
            source_.empty() ? "" : ReadFileBytes(source_)};
  }
  void ExpectUnchanged(const Snapshot& before, const std::string& dest) const {
    const Snapshot now = Take(dest);
    EXPECT_EQ(now.names, before.names);
    EXPECT_EQ(now.dest, before.dest);
    EXPECT_TRUE(now.source == before.source) << "the source changed";
  }

  TempDir dir_;
  std::string source_;
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(384 * 288, 200);
};

// Runs `action` in a child process: as the user "nobody" when the tests run
// as root (root may write any file and create files in any directory), else
// as this user; with fileSizeLimit its files cannot grow beyond that many
// bytes (SIGXFSZ ignored, so that the write fails with EFBIG).  Its result,
// or -100 when the child did not end normally.
int AsOrdinaryUser(const std::function<int()>& action, rlim_t fileSizeLimit = RLIM_INFINITY) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (fileSizeLimit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(98);
    }
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(action() + 10);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -100;
  return WEXITSTATUS(status) - 10;
}

// The user that the writers run as in AsOrdinaryUser: nobody when the tests
// run as root, else this user.
bool AsNobody() { return ::geteuid() == 0; }

// Makes `path` a file of `bytes` that belongs to the user that writes
// (AsOrdinaryUser), with `mode`.
void MakeWritersFile(const std::string& path, const std::string& bytes, mode_t mode) {
  WriteFileBytes(path, bytes);
  if (AsNobody()) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Permission bits of the file `path`; 0 when it cannot be looked at.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A read-only destination of the user's own is replaced: its owner may make
// it writable.  The file belongs to the user that writes (nobody, when the
// tests run as root), so that root's right to write anything plays no part.
TEST_P(FileReplacement, ReplacesAReadOnlyDestinationOfTheUsersOwn) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const std::string fresh = dir_.File("fresh");
  ASSERT_EQ(Write(fresh), 1);
  const std::string expected = ReadFileBytes(fresh);
  ASSERT_EQ(expected.size(), GetParam().writtenBytes);
  const std::string dest = dir_.File("dest");
  WriteFileBytes(dest, "the old file");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dest.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
  EXPECT_EQ(AsOrdinaryUser([&] { return Write(dest); }), 1);
  EXPECT_TRUE(ReadFileBytes(dest) == expected) << "the destination does not hold the new file";
  std::set<std::string> names = {"fresh", "dest"};
  if (!source_.empty()) names.insert(std::filesystem::path(source_).filename().string());
  EXPECT_EQ(DirectoryEntries(dir_.path()), names);
}

// A destination that the user may neither write nor make writable (another
// user's file) is refused as opening it for writing would be, even where
// the directory would allow a rename over it.
TEST_P(FileReplacement, RefusesAnotherUsersDestinationThatTheUserMayNotWrite) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const std::string dest = dir_.File("dest");
  WriteFileBytes(dest, "the old file");
  ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
  const Snapshot before = Take(dest);
  EXPECT_EQ(AsOrdinaryUser([&] { return Write(dest); }), 0);
  ExpectUnchanged(before, dest);
  struct stat status {};
  ASSERT_EQ(::stat(dest.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444U);
}

// A directory in which the user may not create a file (0555; the writer
// runs as "nobody" when the tests run as root) holds destinations longer
// than the new file: one that anyone may write, and a read-only one of the
// writer's own.  Each is written in place: it ends with exactly the new
// file's bytes and keeps its mode, the read-only one with its owner's write
// permission added; no other entry appears.
TEST_P(FileReplacement, WritesADestinationInPlaceWhereTheDirectoryAllowsNoNewFile) {
  const std::string fresh = dir_.File("fresh");
  ASSERT_EQ(Write(fresh), 1);
  const std::string expected = ReadFileBytes(fresh);
  ASSERT_EQ(expected.size(), GetParam().writtenBytes);
  ASSERT_EQ(::unlink(fresh.c_str()), 0);
  const struct {
    const char* name;
    mode_t mode;
    bool writersOwn;
    mode_t modeAfter;
  } dests[] = {{"writable", 0666, false, 0666}, {"own-read-only", 0444, true, 0644}};
  for (const auto& d : dests) {
    const std::string dest = dir_.File(d.name);
    WriteFileBytes(dest, std::string(200000, 'x'));
    if (d.writersOwn && ::geteuid() == 0) {
      ASSERT_EQ(::chown(dest.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dest.c_str(), d.mode), 0);
  }
  const std::set<std::string> names = DirectoryEntries(dir_.path());
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  std::vector<int> results;
  for (const auto& d : dests) results.push_back(AsOrdinaryUser([&] { return Write(dir_.File(d.name)); }));
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
  for (std::size_t i = 0; i < std::size(dests); ++i) {
    SCOPED_TRACE(dests[i].name);
    const std::string dest = dir_.File(dests[i].name);
    EXPECT_EQ(results[i], 1);
    EXPECT_TRUE(ReadFileBytes(dest) == expected) << "the destination does not hold the new file";
    struct stat status {};
    ASSERT_EQ(::stat(dest.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, dests[i].modeAfter);
  }
  EXPECT_EQ(DirectoryEntries(dir_.path()), names);
}

// The same directory: a write that the file-size limit (kFileSizeLimit)
// does not allow is a failure, and a symbolic link is not written through
// (the temporary-file road would replace the link, not its target).
TEST_P(FileReplacement, InPlaceAFailedWriteGivesZeroAndALinkIsNotFollowed) {
  const std::string dest = dir_.File("dest");
  WriteFileBytes(dest, "the old file");
  ASSERT_EQ(::chmod(dest.c_str(), 0666), 0);
  const std::string link = dir_.File("link");
  ASSERT_EQ(::symlink("dest", link.c_str()), 0);
  const Snapshot before = Take(dest);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const int linkResult = AsOrdinaryUser([&] { return Write(link); });
  const Snapshot afterLink = Take(dest);
  const int cutResult = AsOrdinaryUser([&] { return Write(dest); }, kFileSizeLimit);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
  EXPECT_EQ(linkResult, 0);
  EXPECT_EQ(afterLink.names, before.names);
  EXPECT_EQ(afterLink.dest, before.dest);
  EXPECT_EQ(cutResult, 0);
  EXPECT_EQ(DirectoryEntries(dir_.path()), before.names);
}

// A 3-byte read-only file of the writer's own in a directory that allows
// the writer no new file, and no room for the new file: the write fails
// before its first byte, and the file keeps its content, size and mode (the
// write permission added for the write is taken back).
void ExpectKeptWithoutRoom(const std::function<int()>& write, const std::string& dest) {
  EXPECT_EQ(write(), 0);
  const std::string now = ReadFileBytes(dest);
  EXPECT_TRUE(now == "old") << "the destination holds " << now.size() << " other bytes";
  EXPECT_EQ(ModeOf(dest), 0444U);
}

// No room: a full file system (a small tmpfs in a mount namespace of the
// test's own, every block taken).
TEST_P(FileReplacement, InPlaceOnAFullFileSystemTheDestinationIsKept) {
  const std::filesystem::path small = dir_.path() / "small";
  std::filesystem::create_directory(small);
  SmallFileSystem fileSystem;
  if (!fileSystem.Mount(small, "64k")) GTEST_SKIP() << "mounting a tmpfs needs root";
  // The writer may pass through the test's directory.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::string dest = (small / "dest").string();
  MakeWritersFile(dest, "old", 0444);
  ASSERT_TRUE(FillUp(small)) << "the tmpfs is not full";
  const std::set<std::string> names = DirectoryEntries(small);
  ASSERT_EQ(::chmod(small.c_str(), 0555), 0);
  ExpectKeptWithoutRoom([&] { return AsOrdinaryUser([&] { return Write(dest); }); }, dest);
  EXPECT_EQ(DirectoryEntries(small), names);
}

// No room: the new file is larger than the writer's file-size limit.
TEST_P(FileReplacement, InPlaceBeyondTheFileSizeLimitTheDestinationIsKept) {
  const std::string dest = dir_.File("dest");
  MakeWritersFile(dest, "old", 0444);
  const Snapshot before = Take(dest);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  ExpectKeptWithoutRoom([&] { return AsOrdinaryUser([&] { return Write(dest); }, kFileSizeLimit); }, dest);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
  ExpectUnchanged(before, dest);
}

// A directory that refuses the temporary file for want of an inode (a
// small tmpfs out of inodes) but that the user may write: no reason to write
// in place.  The destination is kept, and the result is 0.
TEST_P(FileReplacement, ADirectoryWithoutAFreeInodeKeepsTheDestination) {
  const std::filesystem::path small = dir_.path() / "small";
  std::filesystem::create_directory(small);
  SmallFileSystem fileSystem;
  if (!fileSystem.Mount(small, "1m", 16)) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string dest = (small / "dest").string();
  WriteFileBytes(dest, "the old file");
  ASSERT_TRUE(UseAllInodes(small)) << "the tmpfs has inodes left";
  const std::set<std::string> names = DirectoryEntries(small);
  EXPECT_EQ(Write(dest), 0);
  EXPECT_EQ(ReadFileBytes(dest), "the old file");
  EXPECT_EQ(DirectoryEntries(small), names);
}

// A FIFO that anyone may write, in a directory that allows no new file, is
// refused at once: the writer does not wait for a reader (its call is
// bounded).
TEST_P(FileReplacement, InPlaceAFifoIsRefusedAtOnce) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
  const std::set<std::string> names = DirectoryEntries(dir_.path());
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::optional<std::string> result = CallWithin(10, [&] {
    if (AsNobody() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("no user");
    return std::to_string(Write(fifo));
  });
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
  EXPECT_EQ(result, std::optional<std::string>("0"));
  EXPECT_EQ(DirectoryEntries(dir_.path()), names);
}

// A segment file halved in place of itself in such a directory: the halved
// records are written behind the reading, never ahead of it.
TEST(FileReplacementInPlace, HalveSegmentFileMayReplaceItsOwnSource) {
  TempDir dir;
  // 1000 frames, far more than a stream reads ahead: FrameCount -1000,
  // RecordLength 30, three runs (0, 10), (10, 10), (20, 10), ScaleValue 288;
  // record r holds the bytes 30r .. 30r + 29 (mod 256).
  std::string file = std::string("\x18\xfc\x1e\x00\x03\x00\x20\x01", 8) +
                     std::string("\x00\x00\x0a\x00\x0a\x00\x0a\x00\x14\x00\x0a\x00", 12);
  for (int i = 0; i < 1000 * 30; ++i) file.push_back(static_cast<char>(i));
  // By hand: +1000, record length 5 + 5, two runs (0, 5) and (10, 5), 144;
  // from each record the bytes 0, 2, 4, 6, 8 and 20, 22, 24, 26, 28.
  std::string expected =
      std::string("\xe8\x03\x0a\x00\x02\x00\x90\x00", 8) + std::string("\x00\x00\x05\x00\x0a\x00\x05\x00", 8);
  for (int r = 0; r < 1000; ++r) {
    for (const int k : {0, 2, 4, 6, 8, 20, 22, 24, 26, 28}) expected.push_back(static_cast<char>(30 * r + k));
  }
  const std::string path = dir.File("frames.seg");
  WriteFileBytes(path, file);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const int result = AsOrdinaryUser([&] { return HalveSegmentFile(path.c_str(), path.c_str()); });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ReadFileBytes(path) == expected) << "the file does not hold the halved frames";
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"frames.seg"});
}

// In place, a writer that writes nothing by name after the hand-over (an
// export that fails before its first byte) leaves a failure, even where the
// old content has exactly the size expected: the hand-over dropped it.
TEST(FileReplacementInPlace, AWriterThatWritesNothingAfterTheHandOverGivesZero) {
  TempDir dir;
  constexpr std::uint64_t kSize = 1078 + 384 * 288;
  const std::string dest = dir.File("dest");
  WriteFileBytes(dest, std::string(kSize, 'x'));
  ASSERT_EQ(::chmod(dest.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const int result = AsOrdinaryUser([&] {
    Replacement replacement;
    if (!BeginReplacement(dest.c_str(), kSize, &replacement)) return 2;
    const bool handedOver = HandOverReplacement(&replacement);
    return FinishReplacement(&replacement, handedOver, dest.c_str(), kSize);
  });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(dest).size(), 0U);
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"dest"});
}

// In place, a read-only file of the writer's own whose set-up fails after
// its owner's write permission was added (the writer may hold only one more
// descriptor: RLIMIT_NOFILE) gets its old mode back, with its content.
TEST(FileReplacementInPlace, ASetUpThatFailsGivesTheWriteBitBack) {
  TempDir dir;
  const std::string dest = dir.File("dest");
  MakeWritersFile(dest, "the old file", 0444);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const std::vector<std::uint8_t> pixels(384 * 288, 200);
  const int result = AsOrdinaryUser([&] {
    // The lowest free descriptor, and none above it.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest < 0 || ::close(lowest) != 0) return 3;
    const rlimit limit{static_cast<rlim_t>(lowest) + 1, static_cast<rlim_t>(lowest) + 1};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 4;
    return WriteBmp8(dest.c_str(), 384, 288, pixels.data());
  });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ReadFileBytes(dest) == "the old file") << "the destination was written";
  EXPECT_EQ(ModeOf(dest), 0444U);
}

// The path that the open call of process `pid` held in `request` names (its
// second argument, as openat has it); "" when it cannot be read.
std::string OpenedPath(const seccomp_notif& request, pid_t pid) {
  const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return "";
  char path[PATH_MAX] = {};
  const ssize_t n = ::pread(memory, path, sizeof path - 1, static_cast<off_t>(request.data.args[1]));
  ::close(memory);
  return n > 0 ? std::string(path) : "";
}

// In place, the owner's write permission goes only to the file that was
// looked at.  The writer's opens are held (a seccomp listener); at its first
// open of the destination, another read-only file of the writer's own is
// renamed over it.  The write fails, and the file now of that name keeps
// its mode (also at each later open of the writer, so that a permission
// given and taken back again is seen) and its content.
TEST(FileReplacementInPlace, TheWriteBitGoesOnlyToTheFileLookedAt) {
  if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this processor";
  TempDir dir;
  const std::string dest = dir.File("dest");
  const std::string other = dir.File("other");
  MakeWritersFile(dest, "the old file", 0444);
  MakeWritersFile(other, "another file", 0444);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const std::vector<std::uint8_t> pixels(384 * 288, 200);
  int sockets[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (AsNobody() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    const int descriptor = InstallSyscallListener(SYS_openat);
    if (descriptor < 0) ::_exit(98);
    SendDescriptor(sockets[1], descriptor);
    ::close(descriptor);
    ::_exit(WriteBmp8(dest.c_str(), 384, 288, pixels.data()) + 10);
  }
  ::close(sockets[1]);
  const int descriptor = child > 0 ? ReceiveDescriptor(sockets[0]) : -1;
  ::close(sockets[0]);
  bool swapped = false;
  bool madeWritable = false;
  bool ended = false;  // the writer has ended (or is ending)
  if (descriptor >= 0) {
    SyscallListener listener(descriptor);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      seccomp_notif request{};
      if (!listener.Receive(&request, 50, &ended)) continue;
      if (swapped) {
        madeWritable = madeWritable || (ModeOf(dest) & S_IWUSR) != 0;
      } else if (OpenedPath(request, child) == dest) {
        // The directory is writable only while the writer is held.
        swapped = ::chmod(dir.path().c_str(), 0755) == 0 && ::rename(other.c_str(), dest.c_str()) == 0 &&
                  ::chmod(dir.path().c_str(), 0555) == 0;
      }
      listener.Continue(request.id);
    }
  }
  if (child > 0 && !ended) ::kill(child, SIGKILL);
  int status = 0;
  const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  ASSERT_GE(descriptor, 0) << "no seccomp listener";
  ASSERT_TRUE(waited && WIFEXITED(status)) << "the writer did not end";
  EXPECT_TRUE(swapped) << "the destination was never opened";
  EXPECT_FALSE(madeWritable) << "the file put in place was made writable";
  EXPECT_EQ(WEXITSTATUS(status) - 10, 0);
  EXPECT_TRUE(ReadFileBytes(dest) == "another file") << "the file put in place was written";
  EXPECT_EQ(ModeOf(dest), 0444U);
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"dest"});
}

// 255 bytes, the longest name of a directory entry (NAME_MAX on Linux).
TEST_P(FileReplacement, WritesADestinationNameOf255Bytes) {
  const std::string name = std::string(251, 'n') + ".out";
  ASSERT_EQ(name.size(), 255U);
  const std::string dest = dir_.File(name);
  EXPECT_EQ(Write(dest), 1);
  EXPECT_EQ(ReadFileBytes(dest).size(), GetParam().writtenBytes);
  // Nothing but the source and the destination.
  std::set<std::string> expected = {name};
  if (!source_.empty()) expected.insert(std::filesystem::path(source_).filename().string());
  EXPECT_EQ(DirectoryEntries(dir_.path()), expected);
}

// The signal comes while the temporary file is written: in a child process
// whose files cannot grow beyond kFileSizeLimit, a write past it raises
// SIGXFSZ, whose handler here sends the process SIGTERM.  The process ends
// by SIGTERM, and the directory holds what it held before.
void TerminateOnFileSizeSignal(int /*signal*/) { (void)std::raise(SIGTERM); }

TEST_P(FileReplacement, SignalEndingTheProgramRemovesTheTemporaryFile) {
  const std::string dest = dir_.File("dest");
  WriteFileBytes(dest, "the old file");
  const Snapshot before = Take(dest);
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, TerminateOnFileSizeSignal);
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(99);
    ::_exit(Write(dest) + 10);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectUnchanged(before, dest);
}

INSTANTIATE_TEST_SUITE_P(Writers, FileReplacement,
                         ::testing::Values(WriterCase{"WriteBmp8", Writer::WriteBmp8, kFrameFileBytes},
                                           WriterCase{"HalveBmpFile", Writer::HalveBmpFile, kFrameFileBytes},
                                           WriterCase{"HalveSegmentFile", Writer::HalveSegmentFile,
                                                      8 + 4 + kSegmentFrames * 100}),
                         CaseName());

}  // namespace
