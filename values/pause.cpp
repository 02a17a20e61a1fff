/*
 * Counts a pause down by the time measured between yields, not by the number of yields.
 */
#include "values/pause.hpp"

namespace values {

std::uint64_t MillisecondClock::now() {
  const std::uint32_t value = clock_.milliseconds();
  // From 4294967290 to 4 is one wrap, and the 64-bit count moves on by 10.
  if (value < last_) ++wraps_;
  last_ = value;
  return (wraps_ << 32) | value;
}

void pause(std::int64_t milliseconds, Clock& clock, MillisecondClock& ms_clock,
           const std::function<bool()>& end_requested) {
  constexpr std::uint32_t kYieldMs = 20;
  std::uint64_t mark = ms_clock.now();
  std::int64_t left = milliseconds;
  for (;;) {
    clock.sleep_ms(kYieldMs);
    const std::uint64_t reading = ms_clock.now();
    if (reading > mark) {
      const std::uint64_t passed = reading - mark;
      // A negative length counts as 0 here; cast to unsigned it would become a huge wait.
      left = passed >= static_cast<std::uint64_t>(left > 0 ? left : 0)
                 ? 0
                 : left - static_cast<std::int64_t>(passed);
    }
    mark = reading;
    if (left <= 0 || (end_requested && end_requested())) return;
  }
}

}  // namespace values
