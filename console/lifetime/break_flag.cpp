#include "console/lifetime/break_flag.hpp"

namespace console {

namespace {
// Constant-initialised, so that a signal arriving at any moment finds it.
constinit BreakFlag process_flag;
}  // namespace

BreakFlag& break_flag() noexcept { return process_flag; }

bool handle_control_event(unsigned long event_type, BreakFlag& flag) noexcept {
  if (event_type == control_event::ctrl_break || event_type == control_event::close) {
    flag.raise();
    return true;
  }
  return false;
}

}  // namespace console
