#pragma once
// Days of the civil (proleptic Gregorian) calendar as numbers, counted from
// 1970-01-01, so that days sort, subtract and index without a time zone.

#include <cstdint>
#include <string>

namespace report {

constexpr std::int32_t kSecondsPerDay = 86400;

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// True when the date exists (1 <= month <= 12, day within its month).
bool valid_date(const CivilDate& date);

std::int32_t day_number(const CivilDate& date);
CivilDate civil_date(std::int32_t day_number);

// "yyyy-mm-dd", as the log writes it.
std::string date_text(std::int32_t day_number);

}  // namespace report
