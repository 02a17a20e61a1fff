#include "publisher/reading_message.hpp"

namespace publisher {
namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// An optional '-', one or more digits, '.', two digits: the text form.
bool is_text_form(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t first_digit = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == first_digit || i + 3 != text.size() || text[i] != '.') return false;
  return text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] >= '0' && text[i + 2] <= '9';
}

bool is_asterisks(std::string_view text) {
  return !text.empty() && text.find_first_not_of('*') == text.npos;
}

void two(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<LogRecord> parse_log_record(std::string_view line) {
  // "yyyy-mm-dd hh:mm:ss , " is 22 characters.
  constexpr std::size_t kHead = 22;
  if (line.size() <= kHead) return std::nullopt;
  if (line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[13] != ':' || line[16] != ':' ||
      line.substr(19, 3) != " , ") {
    return std::nullopt;
  }
  LogRecord record;
  values::CivilTime& t = record.time;
  if (!digits(line, 0, 4, t.year) || !digits(line, 5, 2, t.month) || !digits(line, 8, 2, t.day) ||
      !digits(line, 11, 2, t.hour) || !digits(line, 14, 2, t.minute) ||
      !digits(line, 17, 2, t.second)) {
    return std::nullopt;
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60) {
    return std::nullopt;
  }
  record.reading = line.substr(kHead);
  if (!is_text_form(record.reading) && !is_asterisks(record.reading)) return std::nullopt;
  return record;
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
  if (is_asterisks(record.reading)) {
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
