/*
 * Stores a date pattern and derives the century switch from it; whichever setter ran last decides
 * the switch.
 */
#include "values/date_style.hpp"

#include <cstddef>

namespace values {
namespace {

bool is_y(char c) { return c == 'y' || c == 'Y'; }

std::size_t first_year_run(std::string_view pattern) {
  std::size_t i = 0;
  while (i < pattern.size() && !is_y(pattern[i])) ++i;
  // Later runs are ignored: "yy/yyyy" gives 2, and a pattern without y gives 0.
  std::size_t run = 0;
  while (i + run < pattern.size() && is_y(pattern[i + run])) ++run;
  return run;
}

}  // namespace

void DateStyle::set_date_pattern(std::string_view pattern) {
  pattern_ = std::string(pattern);
  century_ = first_year_run(pattern) >= 4;
}

void DateStyle::set_century(bool on) { century_ = on; }

}  // namespace values
