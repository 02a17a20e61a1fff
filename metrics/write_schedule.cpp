/*
 * Decides whether a write is due from the time since the last one and the change counter recorded
 * with it.
 */
#include "metrics/write_schedule.hpp"

namespace metrics {

bool WriteSchedule::due(Clock::time_point now, std::uint64_t changes) const {
  if (!last_) return true;
  const Clock::duration since = now - *last_;
  if (since < kMinGap) return false;
  return changes != written_changes_ || since >= kMaxGap;
}

void WriteSchedule::written(Clock::time_point now, std::uint64_t changes) {
  last_ = now;
  written_changes_ = changes;
}

}  // namespace metrics
