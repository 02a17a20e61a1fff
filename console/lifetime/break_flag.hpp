#pragma once
// The break flag: how Ctrl+Break reaches the program. The platform raises it
// on a thread of its own (a console control event) or in a signal handler
// (SIGQUIT); the program's thread takes it at its next reading of the
// console. Two raises before one take count as one.

#include <atomic>

namespace console {

class BreakFlag {
 public:
  // Safe on any thread and inside a signal handler.
  void raise() noexcept { raised_.store(true); }
  // Reads and clears it.
  bool take() noexcept { return raised_.exchange(false); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> raised_{false};
};

// The console's control events, as the Windows console numbers them.
namespace control_event {
inline constexpr unsigned long ctrl_c = 0;
inline constexpr unsigned long ctrl_break = 1;
inline constexpr unsigned long close = 2;
inline constexpr unsigned long logoff = 5;
inline constexpr unsigned long shutdown = 6;
}  // namespace control_event

// The control-event handler's answer: Ctrl+Break and closing the window
// raise the flag and are handled (after a close the platform ends the
// process itself); Ctrl+C, log-off and shutdown are left to the platform,
// which ends the process.
bool handle_control_event(unsigned long event_type, BreakFlag& flag) noexcept;

// Windows: registers the control-event handler with the console.
// POSIX: SIGQUIT raises the break flag; SIGHUP, SIGINT and SIGTERM put the
// terminal back and end the process at once, without a report, by the
// signal itself (so the parent sees 128 + the signal number).
// Called once, after the console is set up. The handlers keep a pointer to
// `flag` (the only thing they touch besides the terminal restore), so it
// must outlive the program's flow.
void install_interruption_handlers(BreakFlag& flag);

}  // namespace console
