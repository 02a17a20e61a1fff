#pragma once
// What one line of the log is: a record (a time stamp and a reading) or one
// of the kinds of line that are not records.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "values/log_line_format.hpp"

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

// The same, for the lines of one log in turn: a log's date changes once a
// day, so the date of the line before and its day number are kept, and a
// line with the same ten bytes of date is checked no further there.
class LineClassifier {
 public:
  LineVerdict classify(std::string_view line, bool ended) {
    LineVerdict verdict;
    if (ended && quick_record(line, verdict.record)) {
      verdict.kind = LineKind::record;
      return verdict;
    }
    return classify_slowly(line, ended);
  }

 private:
  // Nearly every line: a record of the same date as the one before, ended
  // by CR LF. False sends the line the whole way, which then decides.
  bool quick_record(std::string_view line, Record& record) const {
    if (!have_date_ || line.size() < values::log_line::kStampLength + 5 || line.back() != '\r')
      return false;
    if (std::memcmp(line.data(), date_, sizeof date_) != 0) return false;
    if (line[10] != ' ' || line[19] != ' ' || line[20] != ',' || line[21] != ' ') return false;
    const std::int32_t second = values::log_line::time_of_day(line.data() + 11);
    if (second < 0) return false;
    const std::string_view reading = line.substr(values::log_line::kStampLength,
                                                 line.size() - values::log_line::kStampLength - 1);
    if (!values::log_line::reading_of(reading, record.reading)) return false;
    record.day = day_;
    record.second = second;
    return true;
  }
  LineVerdict classify_slowly(std::string_view line, bool ended);
  bool stamp_at_start(std::string_view line, Record& record);

  char date_[10] = {};  // the last valid date seen, as written
  std::int32_t day_ = 0;
  bool have_date_ = false;
};

}  // namespace report
