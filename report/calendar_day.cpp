/*
 * Turns day numbers into calendar dates and their ten-character text by integer arithmetic alone,
 * with no zone or C library call.
 */
#include "report/calendar_day.hpp"

#include "values/decimal_digits.hpp"
#include "values/log_line_format.hpp"

namespace report {

bool valid_date(const CivilDate& date) {
  return values::log_line::date_exists(date.year, date.month, date.day);
}

CivilDate civil_date(std::int32_t day_number) {
  // Counting from 0000-03-01 puts the leap day last in its year. Day 0 gives era 4, year_of_era
  // 369, day_of_year 306 and month_from_march 10: 1 January 1970.
  const int z = day_number + 719468;
  // Division truncates towards zero, so a negative z is lowered first to land in the era before.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int day_of_era = z - era * 146097;
  const int year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  date.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

std::string date_text(std::int32_t day_number) {
  const CivilDate date = civil_date(day_number);
  std::string text;
  text.reserve(10);
  values::append_digits(text, date.year, 4);
  text += '-';
  values::append_digits(text, date.month, 2);
  text += '-';
  values::append_digits(text, date.day, 2);
  return text;
}

}  // namespace report
