#include "Crea_log_PM10/record.hpp"

#include "values/date_time_text.hpp"
#include "values/number.hpp"

namespace logger {

std::string record_text(const values::DateStyle& style, const values::CivilTime& now,
                        double reading) {
  std::string text = values::date_text(style, now);
  // One allocation for the record: the time is 8 characters, the reading's
  // text at most 23.
  text.reserve(text.size() + 1 + 8 + 3 + 23);
  text += ' ';
  text += values::time_text(now);
  text += " , ";
  text += values::text_form(reading);
  return text;
}

std::string record_text(const values::DateStyle& style, values::Clock& clock, double reading) {
  return record_text(style, clock.local_now(), reading);
}

}  // namespace logger
