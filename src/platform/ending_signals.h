// The work that must still be done when a signal ends the program: every
// signal whose default action ends the process (Ctrl-C's SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1 and SIGUSR2, SIGXCPU, the
// real-time signals, the faults such as SIGSEGV, ...).  One handler runs the
// registered actions, the latest first, then ends the program by the same
// signal with its default action, so that the parent sees how it ended.
// SIGKILL and SIGSTOP cannot be caught: what must not outlive the program is
// best never created before it is needed.
//
// An action runs inside the signal handler: it may do async-signal-safe work
// only (system calls such as write, stat, unlink, tcsetattr; no stdio, no
// allocation, no locks).
#pragma once

#include <csignal>

// Work for the ending of the program by a signal.
using EndingAction = void (*)();

// Places of the list of actions.
inline constexpr int MaxEndingActions = 4;

// Registers `action` at the end of the list; the first registration installs
// the handler for each ending signal that still has its default action (a
// signal that is ignored or handled by someone else is left alone).  Returns
// 0 when `action` is nullptr or the last place of the list is taken.
int AddEndingAction(EndingAction action);

// Takes `action` off the list again; does nothing when it is not on it.
void RemoveEndingAction(EndingAction action);

// Takes every action off the list, as at program start; the handlers stay
// installed and run no action until one is added again.
void ResetEndingActions();

// Installs the handlers as the first AddEndingAction does, for a program
// that wants them in place before it has any action to add.
void InstallEndingHandlers();

// Holds the ending signals that can wait back in the calling thread for its
// life: one that comes meanwhile waits and is taken when the object goes.
// Around the making of a file and the adding of the action that removes it
// again, so that a signal finds either no file or the action in place.
// Other threads may still take a signal meanwhile: a program makes its files
// while it runs in one thread.  Hold nothing that can block for long (a
// write to a pipe, an open of a FIFO): Ctrl-C would wait as long.
//
// The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are not held:
// the kernel cannot make a fault wait, and one that comes while its signal
// is blocked ends the program at once, without the actions.  Left free, a
// fault runs the actions as always, also one in the middle of the held work
// (a file made whose action is not yet in place stays), and so does a fault
// signal that another program sends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the mask before, given back at the end
};

// Holds the ending signals that can wait (as EndingSignalsHeld) in the
// calling thread from now until the program ends, for its last steps once
// its outcome is decided: a signal that comes later waits and, when the
// program ends by its own exit, is never taken, so that the exit status
// tells how it went.  Only work that cannot block for long may follow (no
// key awaited, no write to a pipe, a terminal or a FIFO), nor an
// EndingSignalsHeld, whose end would give the signals back.  Does nothing
// while such a hold stands.
void HoldEndingSignalsUntilExit();

// Gives the hold of HoldEndingSignalsUntilExit back (the mask as before it),
// for a program whose outcome turned out otherwise (a failure to report, a
// key to wait for): a signal that waited is taken now.  Does nothing when no
// such hold stands.
void ReleaseEndingSignalsHeldUntilExit();
