// Holds a child's system calls for the test: a seccomp filter, installed in
// the child before it starts kestrix, hands every call of one system call
// on a descriptor above 2 to a listener (a user notification), and the test,
// holding the listener, lets each call through when it chooses.  The
// listener's descriptor comes to the test over a Unix socket.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(__x86_64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned kAuditArch = 0;  // no filter for this processor
#endif

// Installs, in the calling process, the filter that hands the system call
// `number` on a descriptor above 2 (its first argument) to a listener;
// returns the listener's descriptor, or -1.
inline int InstallSyscallListener(unsigned number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// A message of one byte with room for one descriptor beside it, for
// passing a descriptor over a Unix socket.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};

  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

inline void SendDescriptor(int socket, int descriptor) {
  DescriptorMessage m;
  cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  (void)sendmsg(socket, &m.message, 0);
}

inline int ReceiveDescriptor(int socket) {
  DescriptorMessage m;
  if (recvmsg(socket, &m.message, 0) != 1) return -1;
  cmsghdr* header = CMSG_FIRSTHDR(&m.message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
  int descriptor = -1;
  std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
  return descriptor;
}

// The held calls of one child, one notification at a time.
class SyscallListener {
 public:
  explicit SyscallListener(int descriptor) : descriptor_(descriptor) {}
  ~SyscallListener() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  SyscallListener(const SyscallListener&) = delete;
  SyscallListener& operator=(const SyscallListener&) = delete;

  int descriptor() const { return descriptor_; }

  // Takes the next call, waiting at most `timeoutMs`; false when none
  // came (or the child has ended: POLLHUP sets *ended when given).
  bool Receive(seccomp_notif* request, int timeoutMs, bool* ended = nullptr) {
    pollfd ready{descriptor_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0 || (ready.revents & POLLIN) == 0) {
      if (ended != nullptr && (ready.revents & POLLHUP) != 0) *ended = true;
      return false;
    }
    *request = seccomp_notif{};
    return ioctl(descriptor_, SECCOMP_IOCTL_NOTIF_RECV, request) == 0;
  }

  // True when the call's first argument, a descriptor of process `pid`,
  // is the file `path`.
  static bool OnFile(const seccomp_notif& request, pid_t pid, const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(request.data.args[0]), error);
    return !error && std::filesystem::equivalent(target, path, error);
  }

  // Lets every call through until one goes to the file `path`, which is
  // held, the first `skip` calls into it let through too; false when none
  // comes within `limit` or the child ends.
  bool HoldCallInto(const std::filesystem::path& path, pid_t pid, std::chrono::milliseconds limit,
                    int skip = 0) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      bool ended = false;
      seccomp_notif request{};
      if (!Receive(&request, 50, &ended)) {
        if (ended) return false;
        continue;
      }
      if (OnFile(request, pid, path) && skip-- == 0) {
        held_ = request.id;
        return true;
      }
      Continue(request.id);
    }
    return false;
  }

  // Lets the held call through, and every later one as it comes, until
  // `done()` holds or `limit` has passed.
  template <class Done>
  void ReleaseUntil(Done done, std::chrono::milliseconds limit) {
    Continue(held_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      seccomp_notif request{};
      if (Receive(&request, 20)) Continue(request.id);
    }
  }

  // Lets the held call through, and no other.
  void ContinueHeld() { Continue(held_); }

  // Lets the call `id` run as the child made it.
  void Continue(std::uint64_t id) {
    seccomp_notif_resp response{};
    response.id = id;
    response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    (void)ioctl(descriptor_, SECCOMP_IOCTL_NOTIF_SEND, &response);
  }

 private:
  int descriptor_;
  std::uint64_t held_ = 0;
};
