#pragma once
// The last thing the program does on its console before it ends.

namespace console {

// Called after the terminal's restore, with whether the run wrote a report on the
// error stream or ends with exit status 1. On Windows, when the program is
// the only process of its console (started from Explorer, a shortcut or the
// Task Scheduler: the window closes as the process ends), such a run shows
// "Premere un tasto per chiudere la finestra" and waits for a key, so that
// the operator can read what happened. Otherwise, and on POSIX (a terminal
// stays open after its program), it returns at once.
void hold_console_before_exit(bool had_report_or_failure);

// The line shown while the window is held.
inline constexpr char kHoldNotice[] = "Premere un tasto per chiudere la finestra";

}  // namespace console
