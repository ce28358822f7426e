// A small file system that the tests can fill up: a tmpfs mounted in a
// mount namespace of the test process alone, which needs root (the tests
// that need it are skipped elsewhere).  Child processes started afterwards
// see it; it is unmounted again when the object goes.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>

class SmallFileSystem {
 public:
  SmallFileSystem() = default;
  ~SmallFileSystem() {
    if (!mountPoint_.empty()) (void)umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // at: an existing directory; size: the tmpfs's size option ("64k");
  // inodes: its number of inodes (nr_inodes), 0 for the default.  Mounts
  // the tmpfs there; false where mounting is not allowed.
  bool Mount(const std::filesystem::path& at, const char* size, unsigned inodes = 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::string options = std::string("size=") + size;
    if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mountPoint_ = at.string();
    return true;
  }

 private:
  std::string mountPoint_;
};

// Takes every free block of the file system that holds the directory `at`
// with the file "filler", written a page at a time; true when no block is
// left for anyone.
inline bool FillUp(const std::filesystem::path& at) {
  constexpr std::size_t kPage = 4096;
  {
    std::ofstream filler(at / "filler", std::ios::binary);
    const std::string page(kPage, 'f');
    for (int i = 0; i < 1 << 16 && filler.write(page.data(), page.size()); ++i) filler.flush();
  }
  struct statvfs space {};
  return statvfs(at.c_str(), &space) == 0 && space.f_bavail == 0;
}

// Takes every free inode of the file system that holds the directory `at`
// with empty files "inode-0", "inode-1", ...; true when no inode is left for
// anyone.
inline bool UseAllInodes(const std::filesystem::path& at) {
  for (int i = 0; i < 1 << 16; ++i) {
    std::ofstream file(at / ("inode-" + std::to_string(i)));
    if (!file) break;
  }
  struct statvfs space {};
  return statvfs(at.c_str(), &space) == 0 && space.f_favail == 0;
}
