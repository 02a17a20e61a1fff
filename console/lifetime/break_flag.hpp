#pragma once
// The break flag: how Ctrl+Break reaches the program. The platform raises it
// on a thread of its own (a console control event) or in a signal handler
// (SIGQUIT); the program's thread takes it at its next reading of the
// console. Two raises before one take count as one.

#include <atomic>

#include "console/lifetime/end_request.hpp"

namespace console {

class BreakFlag {
 public:
  // Safe on any thread and inside a signal handler.
  void raise() noexcept { raised_.store(true); }
  // Reads it and leaves it raised.
  bool raised() const noexcept { return raised_.load(); }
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

// What the control-event handler did with an event.
struct ControlAnswer {
  bool handled = false;  // false: left to the platform, which ends the process
  // The platform ends the process as soon as the handler returns (closing
  // the window, log-off, shutdown): the handler holds it until the end
  // sequence has run, within the seconds the platform grants.
  bool hold_until_ended = false;
};

// Ctrl+Break raises the break flag. Closing the window, log-off, shutdown
// and Ctrl+C (an event in a run without a screen, or sent by another
// program) raise the outside end, so the program ends with its kept
// records written.
// Any other event, and every event once the end sequence has run
// (OutsideEnd::mark_ended), is left to the platform. This is how the handler
// is switched off at the end: removing it (SetConsoleCtrlHandler) would wait
// for the lock the console holds while a handler runs, and a handler may be
// holding its thread for the end sequence at that moment.
ControlAnswer handle_control_event(unsigned long event_type, BreakFlag& flag,
                                   OutsideEnd& outside) noexcept;

// Windows: registers the control-event handler with the console.
// POSIX: SIGQUIT raises the break flag; SIGHUP, SIGINT and SIGTERM raise the
// outside end, and the program ends as after Esc, with its kept records
// written, then by the signal itself (so the parent sees 128 + the signal
// number); more of them while it ends change nothing, so the kept records
// are always written or rescued first. SIGTSTP, SIGTTIN and SIGTTOU put the
// terminal back and stop the program; SIGCONT has it take the terminal again
// at its next reading of the keys. These signals are blocked from here
// on and let through only inside the program's waits. SIGPIPE is ignored:
// a closed reader of the error stream must not end the program with the
// terminal left raw.
// Called once, after the console is set up and before any other thread is
// started. The handlers keep pointers to `flag` and `outside` (all they
// touch besides the terminal restore), so both must outlive the program's
// flow.
void install_interruption_handlers(BreakFlag& flag, OutsideEnd& outside);

// Ends the process by `signal_number` (OutsideEnd::signal_number()) with
// its default action, so that the parent sees 128 + its number, as for any
// program the signal ends. Returns only where the signal does not end a
// process.
void end_by_signal(int signal_number);

}  // namespace console
