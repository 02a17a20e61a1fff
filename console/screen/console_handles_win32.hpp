#pragma once
// Shared by the Windows back ends of the console: the control-event hook.

#include <windows.h>

namespace console {

// The function the console's control-event handler forwards to: it gets the
// event type (CTRL_BREAK_EVENT, ...) and returns whether it handled it.
// Called on the platform's thread. open_terminal() or the registration,
// whichever comes first, installs the handler with SetConsoleCtrlHandler,
// for the rest of the process's life (never removed: a removal waits for a
// handler that holds its thread); the function may be registered before or
// after set-up, or without a screen at all (nullptr: no event is handled).
using ControlEventFunction = bool (*)(unsigned long event_type);
void set_control_event_function(ControlEventFunction function);

}  // namespace console
