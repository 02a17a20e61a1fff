#pragma once
// The signals this program handles, listed once: the handlers are installed
// for them, they stay blocked while the program works and are let through
// only inside its waits, and the terminal's restore holds them off.

#include <signal.h>

#include <initializer_list>

namespace signals {

// Signals that end the program as a closed console window does: after the
// kept records are written, with the terminal put back as it was found.
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Ctrl+Break: the quit key of a terminal raises it.
inline constexpr int kBreakSignal = SIGQUIT;

// Every signal whose handler the waits let through (the ending signals and
// the break).
inline sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  sigaddset(&set, kBreakSignal);
  return set;
}

}  // namespace signals
