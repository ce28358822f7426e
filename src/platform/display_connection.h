// The connection of the window to an X display, watched for breaking and for
// failed requests: when the window is killed, destroyed by another client or
// the X server goes away, Xlib cannot go on and would end the program with
// exit status 1 by itself.
#pragma once

// onLost: called when a connection to the X display breaks or a request on
// it fails (the window destroyed); it ends the program (when it returns, the
// program ends with exit status 255).  Watched until
// UnwatchDisplayConnection.
void WatchDisplayConnection(void (*onLost)());

// Gives Xlib its former handlers of broken connections and failed requests
// back.
void UnwatchDisplayConnection();
