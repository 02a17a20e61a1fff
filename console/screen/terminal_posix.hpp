#pragma once
// Shared by the POSIX back ends of the console: the terminal that
// setup_console() opened (/dev/tty, read and write).

#include <cstddef>

namespace console {

// The terminal's file descriptor, or -1 before set-up / after a failed one.
// Set up raw: no ICANON, ECHO, ISIG, IEXTEN, IXON, ICRNL, OPOST; VMIN = 0 and
// VTIME = 0, so read() never blocks: wait with poll() for POLLIN.
int terminal_fd();

// How many bytes were waiting on the terminal, as whole lines, when set-up
// made it raw. They were typed ahead while the terminal still edited lines,
// which turned each Enter into a line feed: the input side reads a line feed
// among them as Enter.
std::size_t terminal_cooked_bytes();

}  // namespace console
