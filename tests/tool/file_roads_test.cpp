// Runs of the built kestrix that meet odd files and an odd process: log
// names and screen dump names that are the run's own files or links, closed
// standard descriptors, a file-size limit, an output file whose last line
// has no line end, endless and unreadable reference star files and a
// missing image.  No file is harmed that the run was not asked to write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"
#include "support/case_name.h"
#include "support/small_file_system.h"
#include "support/temp_dir.h"
#include "tool/run_kestrix.h"
#include "tool/test_image.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::string kExample = std::string(KESTRIX_EXAMPLES_DIR) + "/pal-camera.ref";
// Camera CAM1, PAL, permanent, Red.
const std::string kPalDialog = "CAM1\npp\r";
// Two markers (the cursor's start and the pixel right of it), then Esc.
const std::string kTwoMarkersEsc = std::string("\r\0\x4d\r\x1b", 5);
// Alt+S: a screen dump.
const std::string kAltS = std::string("\0\x1f", 2);
const std::string kEarlierLine = "an earlier line\n";

// Size of a screen dump: headers and grey palette (1078 bytes), then
// 1024 x 768 pixels.
constexpr std::uintmax_t kDumpSize = 1078 + 1024 * 768;

class FileRoad : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KESTRIX_HEADLESS", "1", 1);
    WriteFileBytes(dir.File("image.bmp"), GreyImage(384, 288));
    fs::copy_file(kExample, dir.File("cam.ref"));
    WriteFileBytes(dir.File("out.txt"), kEarlierLine);
  }

  bool Exists(const std::string& name) const { return fs::symlink_status(dir.File(name)).type() != fs::file_type::not_found; }
  std::string Read(const std::string& name) const { return ReadFileBytes(dir.File(name)); }

  TempDir dir;
};

// ---------------------------------------------------------------------------
// The log files Kestrix.out and Kestrix.err are never one of the run's files
// and are never followed through a link.

struct LogCase {
  const char* name;
  // Prepares the directory (cam.ref, image.bmp and out.txt exist).
  void (*prepare)(const TempDir& dir);
  std::vector<std::string> args;
  const char* logName;  // the refused log file
};

// Each file that the case touches, with its bytes (or "<missing>", or the
// target of a link), to compare before and after the run.
std::vector<std::string> Snapshot(const TempDir& dir) {
  std::vector<std::string> files;
  for (const char* name : {"cam.ref", "image.bmp", "out.txt", "victim.txt", "Kestrix.out", "Kestrix.err", "new.txt"}) {
    const fs::path path = dir.File(name);
    const fs::file_status status = fs::symlink_status(path);
    std::string state = std::string(name) + ": ";
    if (status.type() == fs::file_type::not_found) {
      state += "<missing>";
    } else if (status.type() == fs::file_type::symlink) {
      state += "link to " + fs::read_symlink(path).string();
    } else if (status.type() == fs::file_type::directory) {
      state += "<directory>";
    } else {
      state += ReadFileBytes(path.string());
    }
    files.push_back(state);
  }
  return files;
}

class LogFileRefused : public FileRoad, public testing::WithParamInterface<LogCase> {};

TEST_P(LogFileRefused, BeforeAnythingIsWritten) {
  const LogCase& c = GetParam();
  c.prepare(dir);
  const std::vector<std::string> before = Snapshot(dir);
  const ToolResult r = RunKestrix(c.args, kPalDialog + kTwoMarkersEsc, dir.path().string());
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find(std::string("ERROR: The log file '") + c.logName + "' "), std::string::npos) << r.out;
  EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LogFileRefused,
    testing::Values(
        // The reference star file under a second name (a hard link).
        LogCase{"ReferenceStarFileLinkedAsOutLog",
                [](const TempDir& d) { fs::create_hard_link(d.File("cam.ref"), d.File("Kestrix.out")); },
                {"cam.ref", "image.bmp", "out.txt"}, "Kestrix.out"},
        LogCase{"ImageNamedErrLog",
                [](const TempDir& d) { fs::rename(d.File("image.bmp"), d.File("Kestrix.err")); },
                {"cam.ref", "Kestrix.err", "out.txt"}, "Kestrix.err"},
        LogCase{"OutputNamedOutLog", [](const TempDir& d) { fs::rename(d.File("out.txt"), d.File("Kestrix.out")); },
                {"cam.ref", "image.bmp", "Kestrix.out"}, "Kestrix.out"},
        // A missing output that would be created under the log's name.
        LogCase{"NewOutputNamedOutLog", [](const TempDir&) {}, {"cam.ref", "image.bmp", "./Kestrix.out"},
                "Kestrix.out"},
        LogCase{"ErrLogLinkedToAnotherFile",
                [](const TempDir& d) {
                  WriteFileBytes(d.File("victim.txt"), "someone's notes\n");
                  fs::create_symlink("victim.txt", d.File("Kestrix.err"));
                },
                {"cam.ref", "image.bmp", "out.txt"}, "Kestrix.err"},
        LogCase{"OutLogLinkedToNothing", [](const TempDir& d) { fs::create_symlink("new.txt", d.File("Kestrix.out")); },
                {"cam.ref", "image.bmp", "out.txt"}, "Kestrix.out"},
        LogCase{"OutLogADirectory", [](const TempDir& d) { fs::create_directory(d.File("Kestrix.out")); },
                {"cam.ref", "image.bmp", "out.txt"}, "Kestrix.out"}),
    CaseName());

// Old log files of an earlier run are emptied and, staying empty, deleted;
// the line is written.
TEST_F(FileRoad, OldLogFilesAreEmptiedAndTheLineWritten) {
  WriteFileBytes(dir.File("Kestrix.out"), "an old run's text\n");
  WriteFileBytes(dir.File("Kestrix.err"), "an old complaint\n");
  const ToolResult r = RunKestrix({"cam.ref", "image.bmp", "out.txt"}, kPalDialog + kTwoMarkersEsc, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
  const std::string file = Read("out.txt");
  ASSERT_EQ(file.rfind(kEarlierLine, 0), 0U) << file;
  EXPECT_TRUE(IsExampleCameraLine(file.substr(kEarlierLine.size()), 2)) << file;
}

// ---------------------------------------------------------------------------
// A screen dump never replaces one of the run's files, under whatever name
// or link: it takes the next free number.  An older dump is overwritten.

struct DumpCase {
  const char* name;
  // Prepares the directory (cam.ref, image.bmp and out.txt exist).
  void (*prepare)(const TempDir& dir);
  std::vector<std::string> args;
  const char* dumpName;    // where the one dump of the run goes
  const char* outputName;  // gets the line after what it held
};

class ScreenDump : public FileRoad, public testing::WithParamInterface<DumpCase> {};

TEST_P(ScreenDump, TakesTheNextNumberPastTheRunsFiles) {
  const DumpCase& c = GetParam();
  c.prepare(dir);
  const std::string output = Read(c.outputName);
  const ToolResult r = RunKestrix(c.args, kPalDialog + kAltS + kTwoMarkersEsc, dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;

  EXPECT_EQ(fs::file_size(dir.File(c.dumpName)), kDumpSize);
  EXPECT_EQ(Read("cam.ref"), ReadFileBytes(kExample));
  EXPECT_EQ(Read(c.args[1]), GreyImage(384, 288)) << "the image";
  const std::string file = Read(c.outputName);
  ASSERT_EQ(file.rfind(output, 0), 0U) << file;
  EXPECT_TRUE(IsExampleCameraLine(file.substr(output.size()), 2)) << file;
  // The empty logs were deleted, not filled by the dump.
  EXPECT_FALSE(fs::exists(dir.File("Kestrix.out")));
  EXPECT_FALSE(fs::exists(dir.File("Kestrix.err")));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScreenDump,
    testing::Values(
        DumpCase{"ImageNamedScreen00", [](const TempDir& d) { fs::rename(d.File("image.bmp"), d.File("screen00.bmp")); },
                 {"cam.ref", "screen00.bmp", "out.txt"}, "screen01.bmp", "out.txt"},
        DumpCase{"OutputNamedScreen00", [](const TempDir& d) { fs::rename(d.File("out.txt"), d.File("screen00.bmp")); },
                 {"cam.ref", "image.bmp", "screen00.bmp"}, "screen01.bmp", "screen00.bmp"},
        // The output is created only for the line, after the dump.
        DumpCase{"NewOutputNamedScreen00", [](const TempDir&) {}, {"cam.ref", "image.bmp", "./screen00.bmp"},
                 "screen01.bmp", "screen00.bmp"},
        DumpCase{"ReferenceStarFileLinkedAsScreen00",
                 [](const TempDir& d) { fs::create_symlink("cam.ref", d.File("screen00.bmp")); },
                 {"cam.ref", "image.bmp", "out.txt"}, "screen01.bmp", "out.txt"},
        // The first names lead to a log file and to where the new output
        // file will be created.
        DumpCase{"LinksToALogAndToTheNewOutput",
                 [](const TempDir& d) {
                   fs::create_symlink("Kestrix.out", d.File("screen00.bmp"));
                   fs::create_symlink("new.txt", d.File("screen01.bmp"));
                 },
                 {"cam.ref", "image.bmp", "new.txt"}, "screen02.bmp", "new.txt"},
        DumpCase{"UnrelatedOlderDump",
                 [](const TempDir& d) { WriteFileBytes(d.File("screen00.bmp"), "an older dump\n"); },
                 {"cam.ref", "image.bmp", "out.txt"}, "screen00.bmp", "out.txt"}),
    CaseName());

// ---------------------------------------------------------------------------
// A standard descriptor that is closed when the run starts is never taken by
// a file of the run.

struct ClosedCase {
  const char* name;
  int descriptor;
  bool image;
  int status;
  int points;  // of the line appended to out.txt; 0: nothing appended
};

class ClosedDescriptor : public FileRoad, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedDescriptor, TakesNoFileOfTheRun) {
  const ClosedCase& c = GetParam();
  const std::vector<std::string> args =
      c.image ? std::vector<std::string>{"cam.ref", "image.bmp", "out.txt"} : std::vector<std::string>{"cam.ref", "out.txt"};
  const int descriptor = c.descriptor;
  const ToolResult r = RunKestrix(args, kPalDialog + (c.image ? kTwoMarkersEsc : ""), dir.path().string(),
                                  seconds(60), [descriptor] { close(descriptor); });
  EXPECT_EQ(r.status, c.status) << r.out;
  const std::string file = Read("out.txt");
  ASSERT_EQ(file.rfind(kEarlierLine, 0), 0U) << file;
  if (c.points == 0) {
    EXPECT_EQ(file, kEarlierLine);
  } else {
    EXPECT_TRUE(IsExampleCameraLine(file.substr(kEarlierLine.size()), c.points)) << file;
  }
  EXPECT_EQ(Read("cam.ref"), ReadFileBytes(kExample));
  EXPECT_FALSE(Exists("Kestrix.out"));
  EXPECT_FALSE(Exists("Kestrix.err"));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptor,
                         testing::Values(
                             // No keys: the dialog ends at the end of the input.
                             ClosedCase{"StandardInput", 0, false, 255, 0},
                             ClosedCase{"StandardOutput", 1, false, 0, 40},
                             ClosedCase{"StandardError", 2, true, 0, 2}),
                         CaseName());

// ---------------------------------------------------------------------------
// A file-size limit that the line does not fit under: the run reports the
// failed write and the file keeps what it held.

struct LimitCase {
  const char* name;
  bool image;
  const char* message;  // the error, on the screen or in Kestrix.out
  bool unended;         // the last earlier line has no line end
};

class FileSizeLimit : public FileRoad, public testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimit, LeavesTheOutputFileAsItWas) {
  const LimitCase& c = GetParam();
  const std::vector<std::string> args =
      c.image ? std::vector<std::string>{"cam.ref", "image.bmp", "out.txt"} : std::vector<std::string>{"cam.ref", "out.txt"};
  // Ten earlier lines and room for 40 bytes after them: the header of the
  // line alone takes more (the limit holds for the log files too, whose
  // message fits).
  std::string earlier;
  for (int i = 0; i < 10; ++i) earlier += kEarlierLine;
  if (c.unended) earlier.pop_back();
  WriteFileBytes(dir.File("out.txt"), earlier);
  const rlim_t limit = earlier.size() + 40;
  const ToolResult r = RunKestrix(args, kPalDialog + (c.image ? kTwoMarkersEsc : ""), dir.path().string(),
                                  seconds(60), [limit] {
                                    const rlimit size{limit, limit};
                                    (void)setrlimit(RLIMIT_FSIZE, &size);
                                  });
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_EQ(Read("out.txt"), earlier);
  const std::string screen = c.image ? Read("Kestrix.out") : r.out;
  EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
  // The marking's error reaches the person beside its log.
  if (c.image) {
    EXPECT_EQ(r.err, std::string(c.message) + "Press any key ... ");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FileSizeLimit,
    testing::Values(LimitCase{"FrameBorder", false, "ERROR: Could not write to the output file 'out.txt'!\n", false},
                    LimitCase{"Marking", true, "ERROR: Could not write the field-of-view line to the output file!\n",
                              false},
                    // The line end put before the line goes again with it.
                    LimitCase{"FrameBorderAfterAnUnendedLine", false,
                              "ERROR: Could not write to the output file 'out.txt'!\n", true}),
    CaseName());

// ---------------------------------------------------------------------------
// An output file whose last line has no line end: the line starts a line of
// its own.

struct LineEndCase {
  const char* name;
  bool image;
  std::string earlier;  // what out.txt holds before the run
  std::string between;  // what comes between it and the line
};

class LastLine : public FileRoad, public testing::WithParamInterface<LineEndCase> {};

TEST_P(LastLine, IsKeptApartFromTheLine) {
  const LineEndCase& c = GetParam();
  WriteFileBytes(dir.File("out.txt"), c.earlier);
  const std::vector<std::string> args =
      c.image ? std::vector<std::string>{"cam.ref", "image.bmp", "out.txt"} : std::vector<std::string>{"cam.ref", "out.txt"};
  const ToolResult r = RunKestrix(args, kPalDialog + (c.image ? kTwoMarkersEsc : ""), dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string file = Read("out.txt");
  const std::string start = c.earlier + c.between;
  ASSERT_EQ(file.rfind(start, 0), 0U) << file;
  EXPECT_TRUE(IsExampleCameraLine(file.substr(start.size()), c.image ? 2 : 40)) << file;
}

INSTANTIATE_TEST_SUITE_P(Files, LastLine,
                         testing::Values(LineEndCase{"UnendedFrameBorder", false, "an earlier line", "\n"},
                                         LineEndCase{"UnendedMarking", true, "CAM0,ffff0000,1.0,2.0,3", "\n"},
                                         LineEndCase{"EndedLine", false, kEarlierLine, ""},
                                         LineEndCase{"EmptyFile", true, "", ""}),
                         CaseName());

// ---------------------------------------------------------------------------
// The marking fails to write the line where the log files cannot take a
// byte either: the error reaches the person on the standard error that the
// run was started with, and no empty log file is left.

struct NoRoomCase {
  const char* name;
  bool fullFileSystem;  // else a file-size limit of 0
};

class NoRoomForTheLogs : public FileRoad, public testing::WithParamInterface<NoRoomCase> {
 protected:
  SmallFileSystem small_;
};

TEST_P(NoRoomForTheLogs, TheErrorReachesThePersonAndNoLogIsLeft) {
  const NoRoomCase& c = GetParam();
  // The run's working directory, where the logs go, and its output file.
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  if (c.fullFileSystem && !small_.Mount(work, "64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  // A whole page of earlier lines: tmpfs counts whole pages, so the line
  // would need a new one.
  std::string earlier;
  for (int i = 0; i < 256; ++i) earlier += kEarlierLine;
  ASSERT_EQ(earlier.size(), 4096U);
  WriteFileBytes((work / "out.txt").string(), earlier);
  if (c.fullFileSystem) {
    ASSERT_TRUE(FillUp(work)) << "the tmpfs is not full";
  }
  const ChildSetup noFileGrows = [] {
    const rlimit size{0, 0};
    (void)setrlimit(RLIMIT_FSIZE, &size);
  };
  const ToolResult r =
      RunKestrix({dir.File("cam.ref"), dir.File("image.bmp"), "out.txt"}, kPalDialog + kTwoMarkersEsc,
                 work.string(), seconds(60), c.fullFileSystem ? ChildSetup{} : noFileGrows);
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_EQ(r.err, "ERROR: Could not write the field-of-view line to the output file!\nPress any key ... ");
  EXPECT_EQ(ReadFileBytes((work / "out.txt").string()), earlier);
  EXPECT_FALSE(fs::exists(work / "Kestrix.out"));
  EXPECT_FALSE(fs::exists(work / "Kestrix.err"));
}

INSTANTIATE_TEST_SUITE_P(Rooms, NoRoomForTheLogs,
                         testing::Values(NoRoomCase{"FullFileSystem", true},
                                         NoRoomCase{"FileSizeLimitZero", false}),
                         CaseName());

// ---------------------------------------------------------------------------
// Names that the person typed in UTF-8 are shown as typed, in the messages
// of the library (through the message buffer) and of the tool, on the
// screen and in the log; the system's own degree sign stays right beside
// them.

TEST_F(FileRoad, AUtf8ReferenceStarFileNameIsShownAsTyped) {
  const ToolResult r = RunKestrix({"miss\u00fc.ref", "out.txt"}, kPalDialog, dir.path().string());
  EXPECT_EQ(r.status, 255) << r.out;
  // Once from the reader, once more from the tool.
  const std::string message = "ERROR: Could not open reference star file 'miss\xC3\xBC.ref' for read!\n";
  const std::size_t first = r.out.find("\n" + message);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(message, first + 1 + message.size()), std::string::npos) << r.out;
}

TEST_F(FileRoad, AUtf8ImageNameIsShownAsTypedBesideTheDegreeSign) {
  const std::string image =
      "Bild-\xC3\xBC\xE2\x82\xAC-\xF0\x9F\x8C\x8C.bmp";  // u umlaut, euro sign, milky way
  fs::rename(dir.File("image.bmp"), dir.File("unused.bmp"));
  const ToolResult r = RunKestrix({"cam.ref", image, "out.txt"}, kPalDialog, dir.path().string());
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("Latitude                : 51.500000 \xC2\xB0\n"), std::string::npos) << r.out;
  const std::string message = "ERROR: The specified input file name '" + image + "' is not valid!\n";
  EXPECT_EQ(Read("Kestrix.out"), message + "Press any key ... ");
  EXPECT_EQ(r.err, message + "Press any key ... ");
}

// A name with a byte that is no UTF-8 (0xE9, as a Latin-1 system writes
// e acute) is shown with that byte read as code page 437, whose 0xE9 is
// Greek capital theta, U+0398, UTF-8 CE 98 (the code page's table; Python's
// cp437 codec agrees), on every road that shows a name.  The output file
// keeps the camera name's bytes as typed.

struct ShownNameCase {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  const char* shown;  // on the screen (with an image, in Kestrix.out)
  ChildSetup setup;
};

class ShownName : public FileRoad, public testing::WithParamInterface<ShownNameCase> {};

TEST_P(ShownName, ReadsTheOtherBytesAsCodePage437) {
  const ShownNameCase& c = GetParam();
  fs::copy_file(dir.File("out.txt"), dir.File("caf\xE9.txt"));
  const ToolResult r = RunKestrix(c.args, c.keys, dir.path().string(), seconds(60), c.setup);
  // With an image also the standard error that the run was started with.
  const std::string screen = r.out + Read("Kestrix.out") + r.err;
  EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\xE9'), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ShownName,
    testing::Values(
        ShownNameCase{"ReferenceStarFile", {"miss\xE9.ref", "out.txt"}, kPalDialog,
                      "ERROR: Could not open reference star file 'miss\xCE\x98.ref' for read!\n", {}},
        ShownNameCase{"InvalidOutputFile", {"cam.ref", "caf\xE9/"}, kPalDialog,
                      "ERROR: The output file name 'caf\xCE\x98/' is invalid!\n", {}},
        ShownNameCase{"Image", {"cam.ref", "bild\xE9.bmp", "out.txt"}, kPalDialog,
                      "ERROR: The specified input file name 'bild\xCE\x98.bmp' is not valid!\n", {}},
        // The first 40 bytes of a name too long for the name buffers.
        ShownNameCase{"CutLongName", {"cam.ref", "\xE9" + std::string(300, 'a')}, kPalDialog,
                      "ERROR: The file name '\xCE\x98" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is longer than 255 "
                      "characters!\n",
                      {}},
        ShownNameCase{"OutputFileThatCannotTakeTheLine", {"cam.ref", "caf\xE9.txt"}, kPalDialog,
                      "ERROR: Could not write to the output file 'caf\xCE\x98.txt'!\n",
                      [] {
                        const rlimit size{kEarlierLine.size(), kEarlierLine.size()};
                        (void)setrlimit(RLIMIT_FSIZE, &size);
                      }},
        ShownNameCase{"CameraName", {"cam.ref", "out.txt"}, "caf\xE9\npp\r",
                      "Result: caf\xCE\x98,ffff0000,51.5000,13.2500,120,", {}}),
    CaseName());

// The output file gets the camera name's bytes as they were typed.
TEST_F(FileRoad, TheOutputFileKeepsTheCameraNameAsTyped) {
  const ToolResult r = RunKestrix({"cam.ref", "out.txt"}, "caf\xE9\npp\r", dir.path().string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string file = Read("out.txt");
  ASSERT_EQ(file.rfind(kEarlierLine, 0), 0U) << file;
  std::string line = file.substr(kEarlierLine.size());
  ASSERT_EQ(line.rfind("caf\xE9,", 0), 0U) << line;
  EXPECT_TRUE(IsExampleCameraLine(line.replace(0, 4, "CAM1"), 40)) << file;
}

// ---------------------------------------------------------------------------
// Reference star files that never end or cannot be read, and a missing
// image: refused at once, and a missing output file stays missing.

struct InputCase {
  const char* name;
  std::vector<std::string> args;  // "new.txt" is the output, which does not exist
  std::string keys;
  const char* message;
};

class OddInput : public FileRoad, public testing::WithParamInterface<InputCase> {};

TEST_P(OddInput, IsRefusedAtOnceAndCreatesNoOutput) {
  const InputCase& c = GetParam();
  fs::create_directory(dir.File("folder.ref"));
  // An output that is a link to the missing new.txt.
  fs::create_symlink("new.txt", dir.File("link.txt"));
  // A run that takes more than 20 seconds is killed and fails; a refusal
  // takes well under one, also in a sanitizer build.
  const ToolResult r = RunKestrix(c.args, c.keys, dir.path().string(), seconds(20));
  EXPECT_EQ(r.status, 255) << r.out;
  const std::string screen = r.out + Read("Kestrix.out");
  EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
  EXPECT_FALSE(Exists("new.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddInput,
    testing::Values(
        InputCase{"EndlessReferenceStarFile", {"/dev/zero", "new.txt"}, kPalDialog,
                  "ERROR: The reference star file '/dev/zero' is corrupt.\n       Invalid site code!\n"},
        InputCase{"DirectoryAsReferenceStarFile", {"folder.ref", "new.txt"}, kPalDialog,
                  "ERROR: Could not open reference star file 'folder.ref' for read!\n"},
        InputCase{"MissingImage", {"cam.ref", "missing.bmp", "new.txt"}, kPalDialog,
                  "ERROR: The specified input file name 'missing.bmp' is not valid!\n"},
        InputCase{"KeysEndDuringTheMarking", {"cam.ref", "image.bmp", "new.txt"}, kPalDialog + "\r",
                  "ERROR: The input ended while a key was awaited!\n"},
        InputCase{"MissingImageWithTheOutputALinkToNothing", {"cam.ref", "missing.bmp", "link.txt"}, kPalDialog,
                  "ERROR: The specified input file name 'missing.bmp' is not valid!\n"},
        InputCase{"KeysEndWithTheOutputALinkToNothing", {"cam.ref", "image.bmp", "link.txt"}, kPalDialog + "\r",
                  "ERROR: The input ended while a key was awaited!\n"}),
    CaseName());

// An output file that existed before the run stays, also when it is empty
// and the run writes nothing.
TEST_F(FileRoad, AnEmptyOutputFileThatExistedStays) {
  WriteFileBytes(dir.File("out.txt"), "");
  const ToolResult r = RunKestrix({"cam.ref", "missing.bmp", "out.txt"}, kPalDialog, dir.path().string());
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_TRUE(Exists("out.txt"));
}

}  // namespace
