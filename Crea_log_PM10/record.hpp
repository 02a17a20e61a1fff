#pragma once
// The text of one record: date, time and reading, as shown on the screen and
// written (with CR LF) to the log.

#include <string>

#include "values/clock.hpp"
#include "values/date_style.hpp"

namespace logger {

// Date text, " ", time text, " , ", text form of the reading. Date and time
// both come from `now`, one clock reading, so a record made at midnight can
// never pair one day's date with the next day's time.
std::string record_text(const values::DateStyle& style, const values::CivilTime& now,
                        double reading);

// The same text written into `out` (emptied first): a buffer kept from record
// to record holds it without a new allocation.
void make_record_text(std::string& out, const values::DateStyle& style,
                      const values::CivilTime& now, double reading);

// The same, reading the clock exactly once.
std::string record_text(const values::DateStyle& style, values::Clock& clock, double reading);

}  // namespace logger
