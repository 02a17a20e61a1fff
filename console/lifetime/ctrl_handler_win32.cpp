// The console's control events: the console's back end installs the
// handler with SetConsoleCtrlHandler, with a screen or without one, and
// forwards every event here, on a thread of the platform's, where only the
// break flag and the outside end are touched.

#include <windows.h>

#include <atomic>
#include <csignal>

#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/control_wake.hpp"
#include "console/screen/console_handles_win32.hpp"

namespace console {

namespace {
// All the handler touches, from the platform's thread.
constinit std::atomic<BreakFlag*> g_flag{nullptr};
constinit std::atomic<OutsideEnd*> g_outside{nullptr};

// Windows grants about five seconds after a close before it ends the
// process; log-off and shutdown at least as much. The hold is measured on
// the clock, not counted in turns: a Sleep lasts whole timer ticks (15.6 ms
// by default), so 450 turns of 10 ms would outlast the grace.
constexpr ULONGLONG kHoldLimitMs = 4500;
constexpr DWORD kHoldStepMs = 10;

bool on_control_event(unsigned long event_type) {
  BreakFlag* flag = g_flag.load();
  OutsideEnd* outside = g_outside.load();
  if (flag == nullptr || outside == nullptr) return false;
  const ControlAnswer answer = handle_control_event(event_type, *flag, *outside);
  // The program's thread acts on what was raised at once, whatever it waits for.
  if (answer.handled) wake_control_waits();
  if (answer.hold_until_ended) {
    // The process dies when this returns: let the program's thread write
    // the kept records and put the console back first.
    const ULONGLONG start = GetTickCount64();
    while (!outside->ended() && GetTickCount64() - start < kHoldLimitMs) Sleep(kHoldStepMs);
  }
  return answer.handled;
}
}  // namespace

void install_interruption_handlers(BreakFlag& flag, OutsideEnd& outside) {
  (void)control_wake_handle();  // made before any event can need it
  g_flag.store(&flag);
  g_outside.store(&outside);
  set_control_event_function(&on_control_event);
}

// A console control event gives no signal number: only a raised C signal
// comes here.
void end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace console
