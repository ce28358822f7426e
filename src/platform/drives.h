// Drives and disks as DOS offered them: the current drive, the free space of
// the current drive, writing the disk caches back and removing a directory
// tree.
//
// Drive numbers count from 1 for A:.  Drive C: (3) is the directory the
// program started in; another drive letter X is the directory that the
// environment variable KESTRIX_DRIVE_X names (for example KESTRIX_DRIVE_D),
// and does not exist without it.  Selecting a drive makes its directory the
// current directory.
#pragma once

#include <sys/statvfs.h>

#include <cstdint>

inline constexpr int DriveC = 3;

// The current drive's number; C: (3) at program start.
int GetCurrentDrive();

// drive: 1 for A:.  Makes the drive current when it exists (its directory
// can be entered); otherwise nothing changes.
void SetCurrentDrive(int drive);

// drive: 1 for A:; the drive's directory, "" when the drive does not exist.
const char* DriveDirectory(int drive);

// Free space of the current drive in DOS's terms.  Real: statvfs(".") gives
// the clusters available to the user (f_bavail) of one sector of f_frsize
// bytes each.
struct DiskSpace {
  std::uint64_t availableClusters;
  std::uint64_t sectorsPerCluster;
  std::uint64_t bytesPerSector;
};

// space: out.  Returns 1, or 0 when the free space is unknown (space then
// unchanged).
int GetDiskSpace(DiskSpace* space);

// info: a file system's figures as statvfs gives them; space: out, the
// blocks available to an unprivileged user (f_bavail, not f_bfree, which
// counts the blocks kept for root) as clusters of one sector of f_frsize
// bytes (the unit of the block counts, not the preferred I/O size f_bsize).
// Returns 1, or 0 (space unchanged) when f_frsize is 0.  The real query is
// statvfs(".") through this.
int DiskSpaceOfFileSystem(const struct statvfs& info, DiskSpace* space);

// A replacement for the real free-space query and write-back.
struct DiskProvider {
  int (*space)(DiskSpace* space);
  void (*flush)();
};

// Routes GetDiskSpace and FlushDisks to `provider`; nullptr gives the real
// ones back.
void SetDiskProvider(const DiskProvider* provider);

// Writes every cached disk block back (sync).
void FlushDisks();

// Non-zero when RemoveTree refuses `path`: an empty path, the root, the
// current directory or any directory above it.  Only the directories above
// the path's last element are resolved: a last element that is a link is
// the link, not what it points to.
int TreeRemovalRefused(const char* path);

// Removes the file or directory tree `path` with everything in it, taken
// literally (no wildcards, no shell, any length); links inside are removed,
// never followed.  Returns 0 when nothing remains at the path (also when
// nothing was there), -1 when the path is refused or something could not be
// removed.
int RemoveTree(const char* path);
