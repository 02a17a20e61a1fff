#include "Crea_log_PM10/record.hpp"

#include "values/date_time_text.hpp"
#include "values/number.hpp"

namespace logger {

std::string record_text(const values::DateStyle& style, const values::CivilTime& now,
                        double reading) {
  return values::date_text(style, now) + " " + values::time_text(now) + " , " +
         values::text_form(reading);
}

std::string record_text(const values::DateStyle& style, values::Clock& clock, double reading) {
  return record_text(style, clock.local_now(), reading);
}

}  // namespace logger
