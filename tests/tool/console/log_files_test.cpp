#include "tool/console/log_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "support/temp_dir.h"

// The redirection changes the process's standard streams, so each case runs
// in a child process (a death test that ends normally) and the parent looks
// at the files.
class LogFilesTest : public testing::Test {
 protected:
  TempDir dir;
  bool Exists(const char* name) const { return std::filesystem::exists(dir.File(name)); }
};

TEST_F(LogFilesTest, EmptyLogsAreDeletedAndWrittenOnesStay) {
  const std::string directory = dir.path().string();
  EXPECT_EXIT(
      {
        OpenLogFiles(directory.c_str(), "Kestrix");
        std::printf("ERROR: something\n");
        CloseLogFiles(directory.c_str(), "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), "ERROR: something\n");
}

TEST_F(LogFilesTest, ErrorOutputGoesToTheErrFile) {
  const std::string directory = dir.path().string();
  EXPECT_EXIT(
      {
        OpenLogFiles(directory.c_str(), "Kestrix");
        std::fprintf(stderr, "complaint\n");
        CloseLogFiles(directory.c_str(), "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.err")), "complaint\n");
}

TEST_F(LogFilesTest, OldLogIsEmptiedAndThenDeleted) {
  WriteFileBytes(dir.File("Kestrix.out"), "an old run's text\n");
  WriteFileBytes(dir.File("Kestrix.err"), "an old complaint\n");
  const std::string directory = dir.path().string();
  EXPECT_EXIT(
      {
        OpenLogFiles(directory.c_str(), "Kestrix");
        CloseLogFiles(directory.c_str(), "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
}

TEST_F(LogFilesTest, EmptyDirectoryMeansTheCurrentOne) {
  const std::string directory = dir.path().string();
  EXPECT_EXIT(
      {
        if (chdir(directory.c_str()) != 0) _exit(2);
        OpenLogFiles("", "Kestrix");
        std::printf("in the current directory\n");
        CloseLogFiles("", "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Exists("Kestrix.out"));
}

// A log name that is a symbolic link is never followed: the file it points
// to keeps its bytes, the link stays, and what would go to that log is lost.
TEST_F(LogFilesTest, ALinkIsNeverFollowed) {
  WriteFileBytes(dir.File("notes.txt"), "someone's notes\n");
  std::filesystem::create_symlink("notes.txt", dir.File("Kestrix.err"));
  const std::string directory = dir.path().string();
  EXPECT_EXIT(
      {
        OpenLogFiles(directory.c_str(), "Kestrix");
        std::printf("to the out log\n");
        std::fprintf(stderr, "complaint\n");
        CloseLogFiles(directory.c_str(), "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes(dir.File("notes.txt")), "someone's notes\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Kestrix.err")));
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), "to the out log\n");
}

// A message that ends the run goes into the .out log and to the standard
// error that the program had before the redirection (here the file
// person.txt); before the redirection only to standard output.
TEST_F(LogFilesTest, AnEndingMessageAlsoReachesTheFormerStandardError) {
  const std::string directory = dir.path().string();
  const std::string person = dir.File("person.txt");
  EXPECT_EXIT(
      {
        if (std::freopen(person.c_str(), "w", stderr) == nullptr) _exit(2);
        PrintEndingMessage("before the logs\n");
        OpenLogFiles(directory.c_str(), "Kestrix");
        PrintEndingMessage("ERROR: The file '%s' is bad!\n", "x.bmp");
        PrintEndingMessage("Press any key ... ");
        CloseLogFiles(directory.c_str(), "Kestrix");
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes(dir.File("Kestrix.out")), "ERROR: The file 'x.bmp' is bad!\nPress any key ... ");
  EXPECT_EQ(ReadFileBytes(person), "ERROR: The file 'x.bmp' is bad!\nPress any key ... ");
  EXPECT_FALSE(Exists("Kestrix.err"));
}
