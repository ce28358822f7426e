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
