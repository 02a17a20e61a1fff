/*
 * Compares day_number with known days on both sides of day 0.
 */
#include "values/day_number.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DayNumber, CountsFromTheFirstOfJanuary1970) {
  struct Case {
    int year, month, day;
    std::int32_t number;
  };
  // The last two dates both fall in March-based year -1, whose era must round down to -1, not to
  // 0.
  const Case cases[] = {
      {1970, 1, 1, 0},     {1969, 12, 31, -1},   {2020, 2, 12, 18304}, {2000, 2, 29, 11016},
      {2000, 3, 1, 11017}, {1900, 3, 1, -25508}, {0, 1, 1, -719528},   {-1, 12, 31, -719529},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(values::day_number(c.year, c.month, c.day), c.number)
        << c.year << '-' << c.month << '-' << c.day;
  }
}

}  // namespace
