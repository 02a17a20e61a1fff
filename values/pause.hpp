#pragma once
// The short pause after every received line, and the millisecond clock it
// measures with.

#include <cstdint>
#include <functional>

#include "values/clock.hpp"

namespace values {

// The 32-bit millisecond count of a Clock extended to 64 bits: a value lower
// than the last one read counts as one more wrap.
class MillisecondClock {
 public:
  explicit MillisecondClock(Clock& clock) : clock_(clock) {}
  std::uint64_t now();

 private:
  Clock& clock_;
  std::uint32_t last_ = 0;
  std::uint64_t wraps_ = 0;
};

// Yields in steps of 20 ms until `milliseconds` have passed on the
// millisecond clock or the end is requested; always at least one yield, and
// an end request does not cut a yield short.
void pause(std::int64_t milliseconds, Clock& clock, MillisecondClock& ms_clock,
           const std::function<bool()>& end_requested);

}  // namespace values
