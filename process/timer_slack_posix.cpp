#include <sys/prctl.h>

#include "process/timer_slack.hpp"

namespace logger {

void end_timed_waits_when_due() {
  // 1 ns: the least the kernel takes (0 would mean the default again).
  // Failing, the waits keep their default slack, which is no fault.
  (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace logger
