/*
 * Turns a clock reading into text by appending fixed-width digit fields to a string. The date
 * follows the style's pattern, taken run by run; the time has one fixed layout. The functions that
 * return a string start an empty one and pass it to the appending ones, so both forms give the
 * same text.
 */
#include "values/date_time_text.hpp"

#include "values/decimal_digits.hpp"

namespace values {
namespace {

// The pattern's letters are ASCII: lowered without the locale, which would
// cost a library call per character of every record.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void append_date_text(std::string& out, const DateStyle& style, const CivilTime& time) {
  const std::string& pattern = style.pattern();
  for (std::size_t i = 0; i < pattern.size();) {
    const char letter = lower_ascii(pattern[i]);
    std::size_t run = 1;
    while (i + run < pattern.size() && lower_ascii(pattern[i + run]) == letter) ++run;
    if (letter == 'y') {
      // The run's length does not set the width: without the century, 2020 gives "20" even for
      // yyyy.
      append_digits(out, time.year, style.century() ? 4 : 2);
    } else if (letter == 'm') {
      append_digits(out, time.month, 2);
    } else if (letter == 'd') {
      append_digits(out, time.day, 2);
    } else {
      // Copied from the pattern, not from the lowered letter, so its case is kept.
      out.append(pattern, i, run);
    }
    i += run;
  }
}

void append_time_text(std::string& out, const CivilTime& time) {
  append_digits(out, time.hour, 2);
  out += ':';
  append_digits(out, time.minute, 2);
  out += ':';
  append_digits(out, time.second, 2);
}

std::string date_text(const DateStyle& style, const CivilTime& time) {
  std::string out;
  append_date_text(out, style, time);
  return out;
}

std::string time_text(const CivilTime& time) {
  std::string out;
  append_time_text(out, time);
  return out;
}

}  // namespace values
