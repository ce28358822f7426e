#include "platform/terminal_mode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <termios.h>
#include <unistd.h>

#include "platform/ending_signals.h"

namespace {

// Shared with the signal handlers, hence plain statics and sig_atomic_t.
volatile std::sig_atomic_t gRawActive = 0;
int gRawFd = -1;
termios gSaved{};
termios gRaw{};
bool gHandlersInstalled = false;
bool gExitRestores = false;  // LeaveRawMode is registered with atexit

// Also the ending action of the signals that end the program.
void RestoreSaved() {
  if (gRawActive != 0) (void)tcsetattr(gRawFd, TCSANOW, &gSaved);
}

void InstallStopHandler();

// Ctrl-Z: give the terminal back, stop, and take raw mode up again when the
// shell continues the program.
void OnStopSignal(int /*signal*/) {
  const int savedErrno = errno;
  RestoreSaved();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  (void)sigaction(SIGTSTP, &defaultAction, nullptr);
  (void)raise(SIGTSTP);  // SA_NODEFER: the process stops here
  InstallStopHandler();
  if (gRawActive != 0) (void)tcsetattr(gRawFd, TCSANOW, &gRaw);
  errno = savedErrno;
}

// Installs `handler` for `signal` unless the signal is ignored or already
// has a handler of someone else.
void InstallIfDefault(int signal, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  (void)sigaction(signal, &action, nullptr);
}

void InstallStopHandler() { InstallIfDefault(SIGTSTP, OnStopSignal, SA_NODEFER | SA_RESTART); }

void InstallHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  if (!gExitRestores) gExitRestores = std::atexit(LeaveRawMode) == 0;
  (void)AddEndingAction(RestoreSaved);
  InstallStopHandler();
}

}  // namespace

int EnterRawMode(int fd) {
  if (gRawActive != 0 && gRawFd == fd) return 1;
  LeaveRawMode();
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  InstallHandlers();
  gSaved = settings;
  gRawFd = fd;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  gRaw = settings;
  gRawActive = 1;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    gRawActive = 0;
    return 0;
  }
  return 1;
}

void LeaveRawMode() {
  RestoreSaved();
  gRawActive = 0;
}

void ResetTerminalMode() {
  LeaveRawMode();
  gHandlersInstalled = false;
}
