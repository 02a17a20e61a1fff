#include "publisher/reading_message.hpp"

#include "values/log_line_format.hpp"

namespace publisher {
namespace {

void two(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<LogRecord> parse_log_record(std::string_view line) {
  // The program's own reader of its line: a line it would not have written
  // (a date that does not exist, second 60, asterisks other than the field's
  // 23) is no record, and is passed over like any other.
  const std::optional<values::log_line::Fields> fields = values::log_line::parse(line);
  if (!fields) return std::nullopt;
  return LogRecord{fields->time, fields->reading};
}

std::string iso_local_time(const values::CivilTime& time, std::int32_t offset) {
  std::string out;
  out.reserve(25);
  two(out, time.year / 100);
  two(out, time.year % 100);
  out += '-';
  two(out, time.month);
  out += '-';
  two(out, time.day);
  out += 'T';
  two(out, time.hour);
  out += ':';
  two(out, time.minute);
  out += ':';
  two(out, time.second);
  out += offset < 0 ? '-' : '+';
  const std::int32_t minutes = ((offset < 0 ? -offset : offset) + 30) / 60;
  two(out, minutes / 60);
  out += ':';
  two(out, minutes % 60);
  return out;
}

std::string reading_json(const LogRecord& record, std::int32_t offset,
                         const RecordIdentity& identity) {
  std::string out = "{\"time\":\"";
  out += iso_local_time(record.time, offset);
  out += "\",\"value\":";
  if (record.reading == values::log_line::kAsterisks) {
    out += "null,\"text\":\"";
    out += record.reading;
    out += '"';
  } else {
    out += record.reading;
  }
  out += ",\"station\":\"";
  out += identity.station;
  out += "\",\"seq\":";
  out += std::to_string(identity.sequence);
  out += '}';
  return out;
}

}  // namespace publisher
