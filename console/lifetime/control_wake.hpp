#pragma once
// What wakes the program's waits when an interruption or an outside end
// arrives on a thread of its own. On Windows Ctrl+Break and the console's
// control events (a closed window, log-off, shut-down) come on a thread of
// the console's, which cannot end a wait of the program's thread; the
// control handler sets this event once it has raised the break flag or the
// outside end, and every wait for the port or the keys watches it, so the
// program waits as long as it means to and still acts at once. On POSIX the
// signal itself ends a wait: there is no such handle.

#include <cstdint>

namespace console {

// An auto-reset event on Windows (made at the first call, kept for the
// process's life); -1 on POSIX.
std::intptr_t control_wake_handle();

// Sets it; safe on any thread. Nothing on POSIX.
void wake_control_waits() noexcept;

}  // namespace console
