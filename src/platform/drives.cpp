/*
 * Maps DOS drive numbers to directories and lets the program select one by changing the process's
 * working directory. C: is the directory read once during static initialization, and any other
 * drive is the directory named by an environment variable. Free space and disk write-back go to an
 * installed DiskProvider when there is one, and otherwise to statvfs and sync. Tree removal
 * resolves the target once to check it against the root, the working directory and every directory
 * above that, and again to remove it.
 */
#include "platform/drives.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string CurrentDirectory() {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  // If the working directory cannot be read, this is empty, so DriveDirectory(DriveC) gives "" and
  // SetCurrentDrive(3) then changes nothing.
  return error ? std::string() : current.string();
}

// C: is where the program started: taken before main runs.
const std::string gStartDirectory = CurrentDirectory();

// Changes only after a successful chdir in SetCurrentDrive, so it never names a drive whose
// directory was not entered.
int gCurrentDrive = DriveC;

const DiskProvider* gDiskProvider = nullptr;

int RealDiskSpace(DiskSpace* space) {
  struct statvfs info {};
  if (statvfs(".", &info) != 0) return 0;
  return DiskSpaceOfFileSystem(info, space);
}

// The path that RemoveTree acts on: the directories above the last element
// resolved, the last element itself kept (a link stays a link).  Empty when
// the path cannot be resolved.
fs::path RemovalTarget(const char* path) {
  fs::path given(path);
  // "dir/" names dir.
  while (!given.has_filename() && given.has_relative_path()) given = given.parent_path();
  std::error_code error;
  const fs::path last = given.filename();
  // ".", ".." or an empty last element cannot be kept literally, so the whole path is resolved.
  if (last.empty() || last == "." || last == "..") {
    const fs::path whole = fs::weakly_canonical(fs::absolute(given, error), error);
    return error ? fs::path() : whole;
  }
  fs::path parent = given.parent_path();
  // A bare name such as "x" is resolved against the working directory.
  if (parent.empty()) parent = ".";
  const fs::path above = fs::weakly_canonical(fs::absolute(parent, error), error);
  return error ? fs::path() : above / last;
}

}  // namespace

int GetCurrentDrive() { return gCurrentDrive; }

const char* DriveDirectory(int drive) {
  if (drive == DriveC) return gStartDirectory.c_str();
  if (drive < 1 || drive > 26) return "";
  // For example, drive 4 gives the letter 'A' + 3 = 'D'.
  const std::string name = std::string("KESTRIX_DRIVE_") + static_cast<char>('A' + drive - 1);
  const char* directory = std::getenv(name.c_str());
  return directory != nullptr ? directory : "";
}

void SetCurrentDrive(int drive) {
  const char* directory = DriveDirectory(drive);
  if (*directory == '\0' || chdir(directory) != 0) return;
  gCurrentDrive = drive;
}

int DiskSpaceOfFileSystem(const struct statvfs& info, DiskSpace* space) {
  // Returning here leaves `space` unchanged.
  if (info.f_frsize == 0) return 0;
  space->availableClusters = info.f_bavail;
  // The byte total is availableClusters × 1 × f_frsize; for example, 1000 blocks of 4096 bytes
  // give 4096000 bytes.
  space->sectorsPerCluster = 1;
  space->bytesPerSector = info.f_frsize;
  return 1;
}

int GetDiskSpace(DiskSpace* space) {
  return gDiskProvider != nullptr ? gDiskProvider->space(space) : RealDiskSpace(space);
}

void SetDiskProvider(const DiskProvider* provider) { gDiskProvider = provider; }

void FlushDisks() {
  if (gDiskProvider != nullptr) {
    gDiskProvider->flush();
    return;
  }
  sync();
}

int TreeRemovalRefused(const char* path) {
  if (path == nullptr || *path == '\0') return 1;
  const fs::path target = RemovalTarget(path);
  // For example, "/tmp/.." resolves to "/" and is refused as the root.
  if (target.empty() || target == target.root_path()) return 1;
  std::error_code error;
  const fs::path current = fs::canonical(fs::current_path(error), error);
  if (error) return 1;
  // Walks up from the working directory to the root, whose parent_path is itself. With a working
  // directory of /a/b/c, the target /a/b matches on the second step.
  for (fs::path above = current;; above = above.parent_path()) {
    if (above == target) return 1;
    if (above == above.parent_path()) break;
  }
  return 0;
}

int RemoveTree(const char* path) {
  if (TreeRemovalRefused(path) != 0) return -1;
  std::error_code error;
  // The path is resolved again here; a last element that is a link is removed as the link.
  fs::remove_all(RemovalTarget(path), error);
  return error ? -1 : 0;
}
