#include "support/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/temp_dir.h"
#include "tool/console/messages.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRIX_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIX_LEAKS_CHECKED 1
#endif
#endif

#if defined(KESTRIX_LEAKS_CHECKED)
#include <sanitizer/lsan_interface.h>
// Of the sanitizers' allocator interface, whose header only clang ships.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "\nBroken invariant: %s\n  at %s:%d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

namespace {

// The program's end as the fuzz targets see it: EndProgram flushes standard
// output, then calls this function.
[[noreturn]] void EndCallUnderTest(int status) { throw ProgramEnded{status}; }

// Put in while static objects are initialised, before any input runs.
[[maybe_unused]] const bool kEndCallUnderTestInstalled = (EndProgramExit = EndCallUnderTest, true);

}  // namespace

void SilenceStandardOutput() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr)
    FuzzCheckFailed("stdout to /dev/null", __FILE__, __LINE__);
}

namespace {

// A folder in memory where there is one: the targets write every input to a
// file, and on a disk that costs most of the time of a run.
std::filesystem::path ScratchBase() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

const std::string& ScratchDirectory() {
  static const TempDir directory(ScratchBase());
  static const std::string path = directory.path().string();
  return path;
}

bool IsBlackAndWhite(const std::uint8_t* image, std::size_t size) {
  return std::all_of(image, image + size, [](std::uint8_t v) { return v == 0 || v == 255; });
}

void WriteInputFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  FUZZ_CHECK(std::fclose(file) == 0 && written);
}

std::vector<std::uint8_t> FileContents(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    std::rewind(file);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  std::fclose(file);
  return bytes;
}

int DirectoryEntryCount(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  FUZZ_CHECK(dir != nullptr);
  int entries = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++entries;
  }
  closedir(dir);
  return entries;
}

namespace {

// Blocks allocated during the call under test and not yet freed.  They are
// held by their inverted addresses, which the leak checker does not take for
// pointers: a real address here would keep a leaked block reachable.  The
// hooks run inside the allocator, so they allocate nothing themselves.
struct TrackedCall {
  bool active = false;
  bool overflowed = false;
  std::size_t count = 0;
  std::uintptr_t blocks[1 << 16] = {};
};

TrackedCall tracked;

#if defined(KESTRIX_LEAKS_CHECKED)
void OnMalloc(const volatile void* block, std::size_t /*size*/) {
  if (!tracked.active) return;
  if (tracked.count == std::size(tracked.blocks)) {
    tracked.overflowed = true;
    return;
  }
  tracked.blocks[tracked.count++] = ~reinterpret_cast<std::uintptr_t>(block);
}

void OnFree(const volatile void* block) {
  if (!tracked.active) return;
  const auto address = ~reinterpret_cast<std::uintptr_t>(block);
  // Blocks are mostly freed in the reverse order of their allocation.
  for (std::size_t i = tracked.count; i-- > 0;) {
    if (tracked.blocks[i] == address) {
      tracked.blocks[i] = tracked.blocks[--tracked.count];
      return;
    }
  }
}

bool InstallHooks() { return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0; }
#endif

}  // namespace

void BeginTrackedCall() {
#if defined(KESTRIX_LEAKS_CHECKED)
  static const bool installed = InstallHooks();
  FUZZ_CHECK(installed);
#endif
  tracked.count = 0;
  tracked.overflowed = false;
  tracked.active = true;
}

void EndTrackedCall(bool programEnded) {
  tracked.active = false;
  if (!programEnded) return;
  if (tracked.overflowed) {
    std::fprintf(stderr, "Too many blocks left by an ended call to keep them from the leak report.\n");
  }
#if defined(KESTRIX_LEAKS_CHECKED)
  for (std::size_t i = 0; i < tracked.count; ++i) {
    __lsan_ignore_object(reinterpret_cast<const void*>(~tracked.blocks[i]));
  }
#endif
}
