// Where a file name leads: links are followed from the directory of each
// link, also to a file that does not exist yet, whose place is what a
// screen dump or a log file is compared with.  The expected places are
// worked out from the test's own directory, made canonical by the standard
// library.
#include "tool/run_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct LocationCase {
  const char* name;
  // Prepares the directory: sub/ and file.txt exist.
  void (*prepare)(const TempDir& dir);
  const char* query;     // relative to the directory
  const char* existing;  // the file it leads to; nullptr when none
  const char* place;     // else where a new file would stand, relative to the canonical directory
};

class FileLocationTest : public testing::TestWithParam<LocationCase> {
 protected:
  TempDir dir;
};

TEST_P(FileLocationTest, FollowsLinksFromTheirOwnDirectory) {
  const LocationCase& c = GetParam();
  fs::create_directory(dir.File("sub"));
  WriteFileBytes(dir.File("file.txt"), "x");
  c.prepare(dir);
  const FileLocation where = LocateFile(dir.File(c.query).c_str());
  if (c.existing != nullptr) {
    struct stat target {};
    ASSERT_EQ(stat(dir.File(c.existing).c_str(), &target), 0);
    ASSERT_TRUE(where.exists);
    EXPECT_EQ(where.file.device, target.st_dev);
    EXPECT_EQ(where.file.inode, target.st_ino);
  } else {
    EXPECT_FALSE(where.exists);
    EXPECT_EQ(where.path, (fs::canonical(dir.path()) / c.place).string());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileLocationTest,
    testing::Values(
        LocationCase{"MissingName", [](const TempDir&) {}, "new.txt", nullptr, "new.txt"},
        LocationCase{"ChainOfLinksToAFile",
                     [](const TempDir& d) {
                       fs::create_symlink("../file.txt", d.File("sub/one"));
                       fs::create_symlink("sub/one", d.File("two"));
                     },
                     "two", "file.txt", nullptr},
        // The target is relative to the link's directory, not to the current one.
        LocationCase{"LinkInASubdirectoryToNothing",
                     [](const TempDir& d) { fs::create_symlink("new.txt", d.File("sub/link")); }, "sub/link",
                     nullptr, "sub/new.txt"},
        LocationCase{"NewFileInALinkedDirectory",
                     [](const TempDir& d) { fs::create_directory_symlink("sub", d.File("linked")); },
                     "linked/new.txt", nullptr, "sub/new.txt"},
        LocationCase{"LinkToALinkToNothing",
                     [](const TempDir& d) {
                       fs::create_symlink("sub/link", d.File("outer"));
                       fs::create_symlink("../new.txt", d.File("sub/link"));
                     },
                     "outer", nullptr, "new.txt"}),
    CaseName());

// A loop of links leads nowhere, and looking does not hang.
TEST(FileLocation, ALoopOfLinksLeadsToNoFile) {
  TempDir dir;
  fs::create_symlink("b", dir.File("a"));
  fs::create_symlink("a", dir.File("b"));
  EXPECT_FALSE(LocateFile(dir.File("a").c_str()).exists);
}

// Two names of the place of one new file are the same place; a file and
// the place of a new one never are.
TEST(FileLocation, NamesOfOnePlaceAreTheSameLocation) {
  TempDir dir;
  fs::create_symlink("new.txt", dir.File("link"));
  WriteFileBytes(dir.File("file.txt"), "x");
  EXPECT_TRUE(SameLocation(LocateFile(dir.File("link").c_str()), LocateFile(dir.File("./new.txt").c_str())));
  EXPECT_FALSE(SameLocation(LocateFile(dir.File("file.txt").c_str()), LocateFile(dir.File("new.txt").c_str())));
}

}  // namespace
