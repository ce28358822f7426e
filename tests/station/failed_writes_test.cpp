// Writes that fail part-way: in a child process whose files cannot grow
// beyond a few kilobytes (RLIMIT_FSIZE, with SIGXFSZ ignored so that the
// write returns EFBIG instead of ending the process).  Permissions cannot
// make writes fail for root, who runs the CI.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging_fixture.h"
#include "station/bmp8.h"
#include "station/segment_file.h"
#include "station/station_files.h"
#include "support/temp_dir.h"

namespace {

// Files may grow to this size, bytes: a header, but no frame.
constexpr rlim_t FileSizeLimit = 4096;

// Runs `action` in a child process with the file size limit; its result
// (-100 when the child did not end normally).
int WithFileSizeLimit(const std::function<int()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{FileSizeLimit, FileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(99);
    ::_exit(action() + 10);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -100;
  return WEXITSTATUS(status) - 10;
}

class FailedWrites : public ImagingTest {
 protected:
  TempDir dir_;
};

TEST_F(FailedWrites, WriteBmp8KeepsTheOldFile) {
  const std::string path = dir_.File("frame.bmp");
  WriteFileBytes(path, "the old frame");
  const auto before = DirectoryContents(dir_);
  const std::vector<std::uint8_t> pixels(384 * 288, 200);
  EXPECT_EQ(WithFileSizeLimit([&] { return WriteBmp8(path.c_str(), 384, 288, pixels.data()); }), 0);
  EXPECT_EQ(DirectoryContents(dir_), before);
}

TEST_F(FailedWrites, HalveBmpFileKeepsItsSourceAsDestination) {
  const std::string path = StationBmp(dir_, "grey768");
  ASSERT_FALSE(path.empty()) << "python3-pil is needed";
  const auto before = DirectoryContents(dir_);
  MappControl(ImagingErrorPrint, ImagingPrintDisable);
  EXPECT_EQ(WithFileSizeLimit([&] { return HalveBmpFile(sys_, path.c_str(), path.c_str()); }), 0);
  EXPECT_EQ(DirectoryContents(dir_), before);
}

TEST_F(FailedWrites, HalveSegmentFileKeepsBothFiles) {
  // 100 frames of one 200-byte run: 10,000 bytes of halved records.
  std::string file = std::string("\x9c\xff\xc8\x00\x01\x00\x00\x00", 8) + std::string("\x00\x00\xc8\x00", 4);
  for (int i = 0; i < 100 * 200; ++i) file.push_back(static_cast<char>(i));
  const std::string source = dir_.File("full.seg");
  const std::string dest = dir_.File("dest.seg");
  WriteFileBytes(source, file);
  WriteFileBytes(dest, "the destination");
  const auto before = DirectoryContents(dir_);
  EXPECT_EQ(WithFileSizeLimit([&] { return HalveSegmentFile(source.c_str(), dest.c_str()); }), 0);
  EXPECT_EQ(DirectoryContents(dir_), before);
  // Without the limit the same call converts.
  EXPECT_EQ(HalveSegmentFile(source.c_str(), dest.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(dest).size(), 12U + 100U * 100U);
}

}  // namespace
