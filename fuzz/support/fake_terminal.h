// A keyboard device for the key path's fuzz target: the link routes the
// keyboard layer's isatty, read, poll, tcgetattr and tcsetattr to the
// __wrap_ functions of fake_terminal.cpp, which answer for one descriptor
// from a byte string and pass every other descriptor on to the system.
#pragma once

#include <cstddef>
#include <cstdint>

// bytes, size: what the device delivers, then the end of input (a hang-up);
// terminal: a terminal (raw mode, escape sequences) or a pipe; burst: the
// bytes arrive in bursts of this many with a pause (longer than the lone-Esc
// wait) before each burst after the first; 0 for one burst.  The bytes must
// stay valid while the device is read.  Returns the device's descriptor.
int OpenFakeKeyboard(const std::uint8_t* bytes, std::size_t size, bool terminal, std::size_t burst);
