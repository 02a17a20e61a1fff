// The log's time line and the day numbers behind it, across day 0 and the
// days before it, where a plain division would land in the wrong day.

#include "report/calendar_day.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace report {
namespace {

TEST(CalendarDay, ATimeFallsInItsDayOnBothSidesOfDayZero) {
  struct Case {
    std::int64_t time;
    std::int32_t day;
    std::int32_t second;
  };
  const Case cases[] = {
      {0, 0, 0},
      {86'399, 0, 86'399},
      {86'400, 1, 0},
      {-1, -1, 86'399},
      {-86'400, -1, 0},
      {-86'401, -2, 86'399},
      {day_number({2020, 2, 12}) * std::int64_t{86'400} + 52'000, 18'304, 52'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(day_of_time(c.time), c.day);
    EXPECT_EQ(second_of_day(c.time), c.second);
    EXPECT_EQ(time_on_line(c.day, c.second), c.time);
  }
  EXPECT_EQ(date_text(day_of_time(time_on_line(day_number({1969, 12, 31}), 5))), "1969-12-31");
}

}  // namespace
}  // namespace report
