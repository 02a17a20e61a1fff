#pragma once
// The signals this program handles, listed once: the handlers are installed
// for them, they stay blocked while the program works and are let through
// only inside its waits (so a handler never cuts into the program's work,
// and one that comes between two waits is taken by the next), and the
// terminal's restore holds them off.

#include <signal.h>

namespace signals {

// Signals that end the program as a closed console window does: after the
// kept records are written, with the terminal put back as it was found.
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Ctrl+Break: the quit key of a terminal raises it.
inline constexpr int kBreakSignal = SIGQUIT;

// Signals that stop the program as a job (from the shell or `kill`): the
// terminal is put back before it stops.
inline constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The program goes on after a stop (after SIGSTOP too): it takes the
// terminal back.
inline constexpr int kContinueSignal = SIGCONT;

// Faults that end the program at once (never blocked): the terminal is put
// back first, then the default action runs.
inline constexpr int kFaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Every signal whose handler the waits let through (the ending signals, the
// break, the stops and the continue). Blocked, SIGTTIN and SIGTTOU are not
// sent for the terminal's own reads and writes from a background job: a read
// fails (EIO) and a write or a change of modes goes ahead.
sigset_t handled_signals();

// Blocks the handled signals in the calling thread for good, and keeps the
// mask it had with them open: the mask of every wait from then on. Called
// once, by the thread that waits, before it starts any other thread (which
// inherit the block, so the signals reach the waiting thread).
void block_handled_signals();

// The mask a wait opens (ppoll's, pselect's): the handled signals let
// through; nullptr before block_handled_signals(), when nothing is blocked
// and a wait keeps the mask as it is.
const sigset_t* wait_mask();

}  // namespace signals
