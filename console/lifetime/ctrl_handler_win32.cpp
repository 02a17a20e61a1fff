// The console's control events: the console set-up installs the handler
// with SetConsoleCtrlHandler and forwards every event here, on a thread of
// the platform's, where only the break flag is touched.

#include <atomic>

#include "console/lifetime/break_flag.hpp"
#include "console/screen/console_handles_win32.hpp"

namespace console {

namespace {
// The one thing the handler touches, from the platform's thread.
constinit std::atomic<BreakFlag*> g_flag{nullptr};

bool on_control_event(unsigned long event_type) {
  BreakFlag* flag = g_flag.load();
  return flag != nullptr && handle_control_event(event_type, *flag);
}
}  // namespace

void install_interruption_handlers(BreakFlag& flag) {
  g_flag.store(&flag);
  set_control_event_function(&on_control_event);
}

}  // namespace console
