// Which paths the tree removal refuses; the refusals that would be fatal to
// try (the root) are asked of the test alone, never of the removal.
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One path and the answer expected of TreeRemovalRefused for it: 1 for refused, 0 for allowed.
struct RefusalCase {
  std::string name;
  std::string path;  // relative to the test's current directory T/a/b
  int refused;
};

class TreeRemoval : public testing::TestWithParam<RefusalCase> {
 protected:
  // Builds T/a/b/c and a link to-root naming the root, then makes T/a/b current so each relative
  // path resolves from there; through the link "to-root/." reaches the root, while "to-root" alone
  // stays a link.
  void SetUp() override {
    start_ = fs::current_path();
    fs::create_directories(dir_.path() / "a" / "b" / "c");
    fs::create_directory_symlink("/", dir_.path() / "a" / "b" / "to-root");
    fs::current_path(dir_.path() / "a" / "b");
  }
  // The current directory belongs to the whole process, so it goes back here, before dir_ is
  // destroyed after TearDown, and later tests start where they did.
  void TearDown() override { fs::current_path(start_); }
  TempDir dir_;
  fs::path start_;
};

TEST_P(TreeRemoval, RefusesTheRootTheCurrentDirectoryAndAboveOnly) {
  EXPECT_EQ(TreeRemovalRefused(GetParam().path.c_str()), GetParam().refused) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TreeRemoval,
    testing::Values(RefusalCase{"Empty", "", 1}, RefusalCase{"Root", "/", 1},
                    RefusalCase{"RootTwice", "//", 1}, RefusalCase{"RootParent", "/..", 1},
                    RefusalCase{"RootDot", "/.", 1}, RefusalCase{"Usr", "/usr/..", 1},
                    RefusalCase{"Dot", ".", 1}, RefusalCase{"DotSlash", "./", 1},
                    RefusalCase{"Parent", "..", 1}, RefusalCase{"Grandparent", "../..", 1},
                    RefusalCase{"SelfByName", "../b", 1}, RefusalCase{"RootThroughALink", "to-root/.", 1},
                    RefusalCase{"Child", "c", 0}, RefusalCase{"ChildSlash", "c/", 0},
                    RefusalCase{"LinkToRootItself", "to-root", 0}, RefusalCase{"Sibling", "../x", 0},
                    RefusalCase{"Missing", "c/none/deeper", 0}),
    CaseName());

// Numbers 0 and 27 give an empty directory, as does 17 once its variable is unset; DriveC gives a
// non-empty one.
TEST(Drives, ADriveWithoutItsVariableDoesNotExist) {
  EXPECT_STREQ(DriveDirectory(0), "");
  EXPECT_STREQ(DriveDirectory(27), "");
  unsetenv("KESTRIX_DRIVE_Q");
  EXPECT_STREQ(DriveDirectory(17), "");
  EXPECT_STRNE(DriveDirectory(DriveC), "");
}

}  // namespace
