#pragma once
// Texts of a local clock reading: the date in the date style and the time of
// day, both cut to the whole second.

#include <string>

#include "values/clock.hpp"
#include "values/date_style.hpp"

namespace values {

// The date as the style writes it: "yyyy-mm-dd" gives "2020-02-12". In the
// pattern, a run of y is the year (four digits with the century switch on,
// else two), a run of m the month, a run of d the day (two digits each);
// any other character is copied.
std::string date_text(const DateStyle& style, const CivilTime& time);

// "%02d:%02d:%02d" of hour, minute and second; milliseconds are dropped.
std::string time_text(const CivilTime& time);

// The same texts appended to `out`, so that a caller that keeps its buffer
// from record to record allocates nothing.
void append_date_text(std::string& out, const DateStyle& style, const CivilTime& time);
void append_time_text(std::string& out, const CivilTime& time);

}  // namespace values
