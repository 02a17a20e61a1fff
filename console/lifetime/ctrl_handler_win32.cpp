// The console's control events: the console set-up installs the handler
// with SetConsoleCtrlHandler and forwards every event here, on a thread of
// the platform's, where only the break flag is touched.

#include "console/lifetime/break_flag.hpp"
#include "console/screen/console_handles_win32.hpp"

namespace console {

namespace {
bool on_control_event(unsigned long event_type) {
  return handle_control_event(event_type, break_flag());
}
}  // namespace

void install_interruption_handlers() { set_control_event_function(&on_control_event); }

}  // namespace console
