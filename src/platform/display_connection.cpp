#include "platform/display_connection.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

void (*gOnLost)() = nullptr;
XIOErrorHandler gFormerIoHandler = nullptr;
XErrorHandler gFormerErrorHandler = nullptr;
bool gWatching = false;

// The display cannot be used any more: the action ends the program.
[[noreturn]] void EndOnLostDisplay() {
  if (gOnLost != nullptr) gOnLost();
  std::exit(-1);
}

// Xlib's handler of a broken connection; Xlib ends the program when it
// returns, so it never does.
int OnBrokenConnection(Display* /*display*/) { EndOnLostDisplay(); }

// Xlib's handler of a failed request (BadWindow, BadDrawable, ... when
// another client destroyed the window).  Its default prints the request
// and ends the program with exit status 1; the window cannot be trusted
// any more, so the run ends as with a lost display.
int OnFailedRequest(Display* /*display*/, XErrorEvent* /*error*/) { EndOnLostDisplay(); }

}  // namespace

void WatchDisplayConnection(void (*onLost)()) {
  gOnLost = onLost;
  if (gWatching) return;
  // The handlers are Xlib's, shared by every connection of the process, also
  // by those that SDL opens; SDL's own temporary handlers put them back.
  gFormerIoHandler = XSetIOErrorHandler(OnBrokenConnection);
  gFormerErrorHandler = XSetErrorHandler(OnFailedRequest);
  gWatching = true;
}

void UnwatchDisplayConnection() {
  if (gWatching) {
    (void)XSetIOErrorHandler(gFormerIoHandler);
    (void)XSetErrorHandler(gFormerErrorHandler);
  }
  gWatching = false;
  gOnLost = nullptr;
}
