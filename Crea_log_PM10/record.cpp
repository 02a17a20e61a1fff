#include "Crea_log_PM10/record.hpp"

#include "values/date_time_text.hpp"
#include "values/number.hpp"

namespace logger {

void make_record_text(std::string& out, const values::DateStyle& style,
                      const values::CivilTime& now, double reading) {
  out.clear();
  values::append_date_text(out, style, now);
  out += ' ';
  values::append_time_text(out, now);
  out += " , ";
  out += values::text_form(reading);
}

std::string record_text(const values::DateStyle& style, const values::CivilTime& now,
                        double reading) {
  std::string text;
  // One allocation for the record: the date pattern's text, the time's 8
  // characters, the reading's text at most 23.
  text.reserve(style.pattern().size() + 1 + 8 + 3 + 23);
  make_record_text(text, style, now, reading);
  return text;
}

std::string record_text(const values::DateStyle& style, values::Clock& clock, double reading) {
  return record_text(style, clock.local_now(), reading);
}

}  // namespace logger
