#include "platform/ending_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// Read by the signal handler, hence lock-free atomics.
std::atomic<EndingAction> gActions[MaxEndingActions];
static_assert(std::atomic<EndingAction>::is_always_lock_free);

bool gHandlersInstalled = false;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Runs the actions, the latest first, then ends by the same signal with its
// default action (SA_RESETHAND has put it back).
void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  for (int i = MaxEndingActions - 1; i >= 0; --i) {
    const EndingAction action = gActions[i].load();
    if (action != nullptr) action();
  }
  (void)raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    // SA_RESETHAND is an unsigned constant with the sign bit; sa_flags is an int.
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    (void)sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int AddEndingAction(EndingAction action) {
  if (action == nullptr) return 0;
  // Actions fill the slots in the order of their adding, so that the
  // handler, going down the slots, runs the latest first.
  int free = -1;
  for (int i = MaxEndingActions - 1; i >= 0; --i) {
    if (gActions[i].load() != nullptr) break;
    free = i;
  }
  if (free < 0) return 0;
  InstallHandlers();
  gActions[free].store(action);
  return 1;
}

void RemoveEndingAction(EndingAction action) {
  for (std::atomic<EndingAction>& slot : gActions) {
    EndingAction expected = action;
    (void)slot.compare_exchange_strong(expected, nullptr);
  }
}
