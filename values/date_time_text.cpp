#include "values/date_time_text.hpp"

#include <cctype>

namespace values {
namespace {

// Always exactly `places` digits (at most 4), so the texts keep their full
// length even for a value out of the calendar's usual range. Written digit by
// digit: a record takes six of these, and a formatting call per field cost
// more than the rest of the record text together.
void append_digits(std::string& out, int value, int places) {
  int modulus = 1;
  for (int i = 0; i < places; ++i) modulus *= 10;
  int v = value % modulus;
  if (v < 0) v += modulus;
  char buffer[4];
  for (int i = places; i-- > 0; v /= 10) buffer[i] = static_cast<char>('0' + v % 10);
  out.append(buffer, static_cast<std::size_t>(places));
}

}  // namespace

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
