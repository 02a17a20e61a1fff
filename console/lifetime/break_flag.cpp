#include "console/lifetime/break_flag.hpp"

namespace console {

bool handle_control_event(unsigned long event_type, BreakFlag& flag) noexcept {
  if (event_type == control_event::ctrl_break || event_type == control_event::close) {
    flag.raise();
    return true;
  }
  return false;
}

}  // namespace console
