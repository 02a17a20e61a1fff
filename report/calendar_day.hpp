#pragma once
// Days of the civil (proleptic Gregorian) calendar as numbers, counted from
// 1970-01-01, so that days sort, subtract and index without a time zone.

#include <cstdint>
#include <string>

#include "values/day_number.hpp"

namespace report {

constexpr std::int32_t kSecondsPerDay = 86400;

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// True when the date exists (1 <= month <= 12, day within its month).
bool valid_date(const CivilDate& date);

inline std::int32_t day_number(const CivilDate& date) {
  return values::day_number(date.year, date.month, date.day);
}
CivilDate civil_date(std::int32_t day_number);

// "yyyy-mm-dd", as the log writes it.
std::string date_text(std::int32_t day_number);

// The log's one time line: seconds counted from day 0 at midnight, so that a
// record's time is its day number * 86400 + its second of the day. Times
// before day 0 are negative, and their day is still the one they fall in.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
constexpr std::int64_t day_start(std::int32_t day_number) {
  return static_cast<std::int64_t>(day_number) * kSecondsPerDay;
}
constexpr std::int64_t time_on_line(std::int32_t day_number, std::int32_t second) {
  return day_start(day_number) + second;
}
constexpr std::int32_t day_of_time(std::int64_t time) {
  return static_cast<std::int32_t>(floor_div(time, kSecondsPerDay));
}
constexpr std::int32_t second_of_day(std::int64_t time) {
  return static_cast<std::int32_t>(time - day_start(day_of_time(time)));
}

}  // namespace report
