#pragma once
// The standard streams a parent left closed. A port or a log opened later
// could otherwise take the place of one of them, and what the program
// writes for the operator would reach the instrument or the log.

namespace logger {

// Called first in main, before any port, log or console is opened: each of
// standard input, output and error that is closed or no longer valid is
// opened on the null device. POSIX: descriptors 0, 1, 2. Windows: the
// standard handles (GetStdHandle) and the C runtime's streams over them.
void open_closed_standard_streams();

}  // namespace logger
