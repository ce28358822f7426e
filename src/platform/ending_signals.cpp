#include "platform/ending_signals.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// Read by the signal handler, hence lock-free atomics.
std::atomic<EndingAction> gActions[MaxEndingActions];
static_assert(std::atomic<EndingAction>::is_always_lock_free);

bool gHandlersInstalled = false;

// The signals whose default action ends the process, besides the real-time
// signals SIGRTMIN to SIGRTMAX (not constants: the C library keeps some).
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The faults among them: signals of the instruction that the program runs,
// which the kernel cannot make wait (see EndingSignalsHeld).
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The mask before HoldEndingSignalsUntilExit, while that hold stands.
bool gHeldUntilExit = false;
sigset_t gMaskBeforeExitHold;

// Calls `use` with every signal whose default action ends the process.
template <class Use>
void ForEachEndingSignal(Use use) {
  for (const int signal : kEndingSignals) use(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) use(signal);
}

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

sigset_t EndingSet() {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachEndingSignal([&](int signal) { (void)sigaddset(&ending, signal); });
  return ending;
}

// The ending signals that can wait: all but the faults.
sigset_t HeldSet() {
  sigset_t held = EndingSet();
  for (const int signal : kFaultSignals) (void)sigdelset(&held, signal);
  return held;
}

}  // namespace

void InstallEndingHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  // While the actions run, a second ending signal waits: the actions run
  // once, and the first signal ends the program.
  const sigset_t ending = EndingSet();
  ForEachEndingSignal([&](int signal) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL) {
      return;
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    // SA_RESETHAND is an unsigned constant with the sign bit; sa_flags is an int.
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    // SA_NODEFER: the signal itself stays unblocked, so that raising it
    // again ends the program at once.
    action.sa_mask = ending;
    (void)sigdelset(&action.sa_mask, signal);
    (void)sigaction(signal, &action, nullptr);
  });
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t held = HeldSet();
  sigemptyset(&saved_);
  (void)pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { (void)pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void HoldEndingSignalsUntilExit() {
  if (gHeldUntilExit) return;
  const sigset_t held = HeldSet();
  sigemptyset(&gMaskBeforeExitHold);
  gHeldUntilExit = pthread_sigmask(SIG_BLOCK, &held, &gMaskBeforeExitHold) == 0;
}

void ReleaseEndingSignalsHeldUntilExit() {
  if (!gHeldUntilExit) return;
  gHeldUntilExit = false;
  (void)pthread_sigmask(SIG_SETMASK, &gMaskBeforeExitHold, nullptr);
}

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
  InstallEndingHandlers();
  gActions[free].store(action);
  return 1;
}

void ResetEndingActions() {
  for (std::atomic<EndingAction>& slot : gActions) slot.store(nullptr);
}

void RemoveEndingAction(EndingAction action) {
  for (std::atomic<EndingAction>& slot : gActions) {
    EndingAction expected = action;
    (void)slot.compare_exchange_strong(expected, nullptr);
  }
}
