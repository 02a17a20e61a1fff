#pragma once
// One record of the log as the message the broker gets. Pure logic.
//
//   2020-02-12 14:26:06 , 42.00
//   -> {"time":"2020-02-12T14:26:06+01:00","value":42.00,"station":"monte-1","seq":1830}
//
// The station and the record's number along the station's records are its
// identity: a record sent again has the same, two records of one second
// and one value differ, and a number skipped shows a record lost.
//
// The reading's text form is a JSON number as it stands. A reading too
// large for its field is a row of asterisks in the log, and the log is all
// the publisher reads: then the value is null and the text goes as well.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "values/clock.hpp"

namespace publisher {

struct LogRecord {
  values::CivilTime time;
  std::string_view reading;  // the text form, as in the log
};

// A line of the log without its line end; none when it is not a record
// (the log line's one reader, values::log_line::parse, refuses it).
std::optional<LogRecord> parse_log_record(std::string_view line);

struct RecordIdentity {
  std::string_view station;  // a station name: nothing in it needs escaping
  std::uint64_t sequence = 0;
};

// offset: seconds east of UTC.
std::string reading_json(const LogRecord& record, std::int32_t offset,
                         const RecordIdentity& identity);

// "2020-02-12T14:26:06+01:00"; the offset rounded to the minute.
std::string iso_local_time(const values::CivilTime& time, std::int32_t offset);

}  // namespace publisher
