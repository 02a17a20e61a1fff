#include "values/day_number.hpp"

namespace values {

// The usual era arithmetic: 400-year eras of 146097 days, years starting in
// March so that the leap day comes last.
std::int32_t day_number(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int month_from_march = month + (month > 2 ? -3 : 9);
  const int day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace values
