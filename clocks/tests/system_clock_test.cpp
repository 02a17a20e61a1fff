/*
 * Checks the platform's real clock: its calendar fields must be plausible and its millisecond
 * count must advance across a sleep.
 */
#include "clocks/system_clock.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SystemClock, LocalTimeIsACalendarReading) {
  const values::CivilTime t = clocks::make_system_clock()->local_now();
  EXPECT_GE(t.year, 2000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.minute, 59);
  EXPECT_LE(t.second, 60);
  EXPECT_LE(t.millisecond, 999);
}

TEST(SystemClock, MillisecondsMoveForwardAcrossASleep) {
  const auto system_clock = clocks::make_system_clock();
  values::Clock& clock = *system_clock;
  const std::uint32_t before = clock.milliseconds();
  clock.sleep_ms(20);
  // Unsigned subtraction keeps the difference right if the 32-bit count wraps during the sleep; 15
  // tolerates 5 ms less than asked.
  EXPECT_GE(static_cast<std::uint32_t>(clock.milliseconds() - before), 15u);
}

}  // namespace
