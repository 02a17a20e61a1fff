#pragma once
// The computer's clocks, behind one narrow interface so that portable logic
// can be driven by a fake clock in tests.

#include <cstdint>
#include <memory>

namespace values {

// A local wall-clock reading, as the calendar shows it.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time of day, in the computer's time zone.
  virtual CivilTime local_now() = 0;
  // Milliseconds since an arbitrary start, as a 32-bit count that wraps.
  virtual std::uint32_t milliseconds() = 0;
  // Gives up the processor for about that many milliseconds.
  virtual void sleep_ms(std::uint32_t ms) = 0;
};

// The real clock of this platform: clocks/system_clock.hpp.

}  // namespace values
