#include "tool/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "common/globals.h"
#include "common/paths.h"
#include "tool/marking.h"

namespace {

// Links followed before a name counts as leading nowhere (a loop), as the
// system's own limit of 40.
constexpr int MaxLinkHops = 40;

// The run's files by name ("" for none), and the inputs as they were when
// the run began.
struct RunFileNames {
  std::string reference;
  std::string image;
  std::string output;
  std::string outLog;
  std::string errLog;
  FileIdentity inputs[2];
  int inputCount = 0;
};
RunFileNames gRun;

bool Same(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

// `path` of a file that does not exist with its directory made absolute;
// as it stands when the directory cannot be resolved.
std::string AbsoluteNewPath(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  char* real = realpath(directory.empty() ? "." : directory.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string absolute = real;
  std::free(real);
  if (absolute.back() != '/') absolute += '/';
  return absolute + path.substr(directory.size());
}

// Adds the identity of the file that `name` leads to, when it exists.
void AddExisting(const std::string& name, FileIdentity* files, int* count) {
  if (name.empty()) return;
  const FileLocation where = LocateFile(name.c_str());
  if (where.exists) files[(*count)++] = where.file;
}

}  // namespace

FileLocation LocateFile(const char* name) {
  std::string path = name;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) return {true, {status.st_dev, status.st_ino}, {}};
    // A link to nothing: a file created under the name is created at its target.
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) break;
    const std::string next(target, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : DirectoryOf(path) + next;
  }
  return {false, {0, 0}, AbsoluteNewPath(path)};
}

bool SameLocation(const FileLocation& a, const FileLocation& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? Same(a.file, b.file) : a.path == b.path;
}

std::string MarkingLogPath(const char* extension) {
  return DataFilePath(DataDirectory, (std::string(MarkingLogName) + extension).c_str());
}

void ResetRunFiles() { gRun = RunFileNames{}; }

void SetRunFiles(const ToolRun& run) {
  gRun = RunFileNames{};
  gRun.reference = run.RefFileName;
  gRun.image = run.ImageFileName != nullptr ? run.ImageFileName : "";
  gRun.output = run.OutputFileName;
  if (run.ImageFileName != nullptr) {
    gRun.outLog = MarkingLogPath(".out");
    gRun.errLog = MarkingLogPath(".err");
  }
  AddExisting(gRun.reference, gRun.inputs, &gRun.inputCount);
  AddExisting(gRun.image, gRun.inputs, &gRun.inputCount);
}

int RunFileIdentities(int kinds, FileIdentity* files) {
  int count = 0;
  if ((kinds & RunInputs) != 0) {
    for (int i = 0; i < gRun.inputCount; ++i) files[count++] = gRun.inputs[i];
    AddExisting(gRun.reference, files, &count);
    AddExisting(gRun.image, files, &count);
  }
  if ((kinds & RunOutput) != 0) AddExisting(gRun.output, files, &count);
  if ((kinds & RunLogs) != 0) {
    AddExisting(gRun.outLog, files, &count);
    AddExisting(gRun.errLog, files, &count);
  }
  return count;
}

bool IsRunFile(const FileIdentity& file, int kinds) {
  FileIdentity files[MaxRunFileIdentities];
  const int count = RunFileIdentities(kinds, files);
  for (int i = 0; i < count; ++i) {
    if (Same(files[i], file)) return true;
  }
  return false;
}

bool LeadsToRunFile(const char* name) {
  const FileLocation where = LocateFile(name);
  if (where.exists) return IsRunFile(where.file, RunInputs | RunOutput | RunLogs);
  // A file that is still to be created: the output and the log files.
  for (const std::string* created : {&gRun.output, &gRun.outLog, &gRun.errLog}) {
    if (!created->empty() && SameLocation(where, LocateFile(created->c_str()))) return true;
  }
  return false;
}
