#pragma once
// Shared by the POSIX back ends of the console: the terminal that
// setup_console() opened (/dev/tty, read and write).

namespace console {

// The terminal's file descriptor, or -1 before set-up / after a failed one.
// Set up raw: no ICANON, ECHO, ISIG, IEXTEN, IXON, ICRNL, OPOST; VMIN = 0 and
// VTIME = 0, so read() never blocks: wait with poll() for POLLIN.
int terminal_fd();

}  // namespace console
