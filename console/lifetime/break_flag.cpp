#include "console/lifetime/break_flag.hpp"

namespace console {

ControlAnswer handle_control_event(unsigned long event_type, BreakFlag& flag,
                                   OutsideEnd& outside) noexcept {
  // The end sequence has run: the platform's own handling ends the process
  // (a window closed during the hold), nothing is held any more.
  if (outside.ended()) return ControlAnswer{};
  switch (event_type) {
    case control_event::ctrl_break:
      flag.raise();
      return ControlAnswer{true, false};
    case control_event::ctrl_c:
      outside.raise_event();
      return ControlAnswer{true, false};
    case control_event::close:
    case control_event::logoff:
    case control_event::shutdown:
      outside.raise_event();
      return ControlAnswer{true, true};
    default:
      return ControlAnswer{};
  }
}

}  // namespace console
