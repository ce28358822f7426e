// The connection of the window to an X display, watched for breaking: when
// the window is killed or the X server goes away, Xlib cannot go on and
// would end the program with exit status 1 by itself.
#pragma once

// onLost: called when a connection to the X display breaks; it ends the
// program (when it returns, the program ends with exit status 255).
// Watched until UnwatchDisplayConnection.
void WatchDisplayConnection(void (*onLost)());

// Gives Xlib its former handler of broken connections back.
void UnwatchDisplayConnection();
