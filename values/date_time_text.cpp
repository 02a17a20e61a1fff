#include "values/date_time_text.hpp"

#include <cctype>

#include "values/decimal_digits.hpp"

namespace values {

std::string date_text(const DateStyle& style, const CivilTime& time) {
  const std::string& pattern = style.pattern();
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::size_t run = 1;
    while (i + run < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[i + run])) == letter) {
      ++run;
    }
    if (letter == 'y') {
      append_digits(out, time.year, style.century() ? 4 : 2);
    } else if (letter == 'm') {
      append_digits(out, time.month, 2);
    } else if (letter == 'd') {
      append_digits(out, time.day, 2);
    } else {
      out.append(pattern, i, run);
    }
    i += run;
  }
  return out;
}

std::string time_text(const CivilTime& time) {
  std::string out;
  append_digits(out, time.hour, 2);
  out += ':';
  append_digits(out, time.minute, 2);
  out += ':';
  append_digits(out, time.second, 2);
  return out;
}

}  // namespace values
