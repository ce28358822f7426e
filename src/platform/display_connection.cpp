#include "platform/display_connection.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

void (*gOnLost)() = nullptr;
XIOErrorHandler gFormerHandler = nullptr;
bool gWatching = false;

// Xlib's handler of a broken connection; Xlib ends the program when it
// returns, so it never does.
int OnBrokenConnection(Display* /*display*/) {
  if (gOnLost != nullptr) gOnLost();
  std::exit(-1);
}

}  // namespace

void WatchDisplayConnection(void (*onLost)()) {
  gOnLost = onLost;
  if (gWatching) return;
  // The handler is Xlib's, shared by every connection of the process, also
  // by those that SDL opens.
  gFormerHandler = XSetIOErrorHandler(OnBrokenConnection);
  gWatching = true;
}

void UnwatchDisplayConnection() {
  if (gWatching) (void)XSetIOErrorHandler(gFormerHandler);
  gWatching = false;
  gOnLost = nullptr;
}
