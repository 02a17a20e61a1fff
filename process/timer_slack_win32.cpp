#include "process/timer_slack.hpp"

namespace logger {

// Windows has no slack of this kind for a thread's waits.
void end_timed_waits_when_due() {}

}  // namespace logger
