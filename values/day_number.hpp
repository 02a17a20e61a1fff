#pragma once
// Days of the proleptic Gregorian calendar as one number, counted from
// 1970-01-01 (day 0; the days before it negative): the report sorts and
// indexes days by it, the publisher turns a stamp into seconds with it.

#include <cstdint>

namespace values {

// month 1..12, day 1..31; a day past its month's end counts on into the next.
std::int32_t day_number(int year, int month, int day);

}  // namespace values
