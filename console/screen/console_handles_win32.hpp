#pragma once
// Shared by the Windows back ends of the console: the handles that
// setup_console() opened, and the control-event hook.

#include <windows.h>

namespace console {

// "CONIN$", opened by setup_console() (input mode running_input_mode():
// mouse and window-size records, no QuickEdit), or INVALID_HANDLE_VALUE
// before set-up.
HANDLE console_input_handle();

// The function the console's control-event handler forwards to: it gets the
// event type (CTRL_BREAK_EVENT, ...) and returns whether it handled it.
// Called on the platform's thread. setup_console() installs the handler with
// SetConsoleCtrlHandler and restore_console() removes it; the function may
// be registered before or after set-up (nullptr: no event is handled).
using ControlEventFunction = bool (*)(unsigned long event_type);
void set_control_event_function(ControlEventFunction function);

}  // namespace console
