#pragma once
// What one line of the log is: a record (a time stamp and a reading) or one
// of the kinds of line that are not records.

#include <cstdint>
#include <string_view>

namespace report {

enum class LineKind {
  record,
  cut,           // the last line of the file, without its line end
  too_wide,      // a record whose reading did not fit: 23 asterisks
  empty,         // nothing but a line end
  unrecognized,  // anything else (another program's line, a mangled record)
};

struct Record {
  std::int32_t day = 0;     // day number (calendar_day.hpp)
  std::int32_t second = 0;  // seconds since midnight, 0..86399
  double reading = 0.0;
};

struct LineVerdict {
  LineKind kind = LineKind::unrecognized;
  Record record;  // valid when kind == record
};

// `line` is the line without its LF; `ended` says whether an LF ended it.
// A record is "yyyy-mm-dd hh:mm:ss , <reading>" with an existing date and
// time and a reading of an optional '-', digits, '.' and two decimals. The
// program ends its lines with CR LF; a line ended by LF alone is taken as
// well, so that a log whose line ends were converted still reads.
LineVerdict classify_line(std::string_view line, bool ended);

}  // namespace report
