#pragma once
// The terminal put back when the program fails beyond its own end
// sequence: std::terminate (an exception thrown where none may be), and on
// POSIX the faults SIGABRT, SIGSEGV, SIGBUS, SIGFPE and SIGILL. Each then
// takes its default course (a core dump where the system keeps one).

namespace console {

// Called once, right after the terminal is taken. Touches only the
// terminal's signal-handler restore (async-signal-safe).
void restore_terminal_on_crash();

}  // namespace console
