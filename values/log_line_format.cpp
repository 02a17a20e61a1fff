/*
 * Builds the text of a log record and takes such a line apart again. Every writing overload ends
 * in make_record_text, which gets date and time from one reading. Parsing runs from the cheap
 * checks to the costly ones: length, separators, date, time of day, then the reading; the first
 * that fails ends it without fields.
 */
#include "values/log_line_format.hpp"

#include "values/date_time_text.hpp"
#include "values/number.hpp"

namespace values::log_line {

void make_record_text(std::string& out, const DateStyle& style, const CivilTime& now,
                      double reading) {
  out.clear();
  append_date_text(out, style, now);
  out += ' ';
  append_time_text(out, now);
  out += " , ";
  out += text_form(reading);
}

std::string record_text(const DateStyle& style, const CivilTime& now, double reading) {
  std::string text;
  // One allocation for the record: the date pattern's text, the time's 8
  // characters, the reading's text at most 23.
  text.reserve(style.pattern().size() + 1 + 8 + 3 + 23);
  make_record_text(text, style, now, reading);
  return text;
}

std::string record_text(const DateStyle& style, Clock& clock, double reading) {
  return record_text(style, clock.local_now(), reading);
}

bool date_exists(int year, int month, int day) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

std::optional<Fields> parse(std::string_view line) {
  // At least one character of reading must follow the stamp; this also keeps the fixed positions
  // and the eight bytes time_of_day loads inside the line.
  if (line.size() < kStampLength + 1) return std::nullopt;
  if (line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[19] != ' ' || line[20] != ',' ||
      line[21] != ' ') {
    return std::nullopt;
  }
  const int year = digits_at(line, 0, 4);
  const int month = digits_at(line, 5, 2);
  const int day = digits_at(line, 8, 2);
  // A month or day that is not all digits arrives as -1, which date_exists refuses.
  if (year < 0 || !date_exists(year, month, day)) return std::nullopt;
  const std::int32_t second = time_of_day(line.data() + 11);
  if (second < 0) return std::nullopt;
  Fields fields;
  // 14:26:06 is second 51966: 51966 / 3600 = 14, 866 % 60 = 26, 51966 % 60 = 6.
  fields.time = CivilTime{year, month, day, second / 3600, second / 60 % 60, second % 60, 0};
  // A view into the caller's line, which must outlive the fields.
  fields.reading = line.substr(kStampLength);
  if (fields.reading == kAsterisks) {
    fields.too_wide = true;
  } else if (!reading_of(fields.reading, fields.value)) {
    return std::nullopt;
  }
  return fields;
}

}  // namespace values::log_line
