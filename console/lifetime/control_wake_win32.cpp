#include <windows.h>

#include "console/lifetime/control_wake.hpp"

namespace console {
namespace {

// Made once, before any handler can run (install_interruption_handlers()
// asks for it); a failed creation leaves the waits cut into short turns.
HANDLE wake_event() {
  static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

}  // namespace

std::intptr_t control_wake_handle() {
  const HANDLE event = wake_event();
  return event == nullptr ? -1 : reinterpret_cast<std::intptr_t>(event);
}

void wake_control_waits() noexcept {
  const HANDLE event = wake_event();
  if (event != nullptr) SetEvent(event);
}

}  // namespace console
