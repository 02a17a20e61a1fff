#include "report/log_line.hpp"

#include <charconv>

#include "report/calendar_day.hpp"

namespace report {
namespace {

constexpr std::size_t kStampLength = 22;  // "yyyy-mm-dd hh:mm:ss , "
constexpr std::string_view kAsterisks = "***********************";
// Up to this many whole digits the reading is computed exactly in integers
// (whole * 100 + cents stays below 2^53); longer ones go through from_chars.
constexpr std::size_t kExactDigits = 13;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number of the digits at text[at], text[at + 1], ...; -1 unless all are digits.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool stamp_at_start(std::string_view line, Record& record) {
  if (line.size() < kStampLength) return false;
  if (line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[13] != ':' || line[16] != ':' ||
      line.substr(19, 3) != " , ")
    return false;
  CivilDate date;
  date.year = digits_at(line, 0, 4);
  date.month = digits_at(line, 5, 2);
  date.day = digits_at(line, 8, 2);
  const int hour = digits_at(line, 11, 2);
  const int minute = digits_at(line, 14, 2);
  const int second = digits_at(line, 17, 2);
  if (date.year < 0 || !valid_date(date) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  record.day = day_number(date);
  record.second = (hour * 60 + minute) * 60 + second;
  return true;
}

bool reading_of(std::string_view text, double& reading) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view unsigned_text = text.substr(negative ? 1 : 0);
  if (unsigned_text.size() < 4) return false;
  const std::size_t point = unsigned_text.size() - 3;
  if (unsigned_text[point] != '.') return false;
  std::int64_t whole = 0;
  for (std::size_t i = 0; i < point; ++i) {
    if (!is_digit(unsigned_text[i])) return false;
    if (i < kExactDigits) whole = whole * 10 + (unsigned_text[i] - '0');
  }
  const int cents = digits_at(unsigned_text, point + 1, 2);
  if (cents < 0) return false;
  if (point <= kExactDigits) {
    const double magnitude = static_cast<double>(whole * 100 + cents) / 100.0;
    reading = negative ? -magnitude : magnitude;
    return true;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), reading);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

LineVerdict classify_line(std::string_view line, bool ended) {
  LineVerdict verdict;
  if (!ended) {
    verdict.kind = LineKind::cut;
    return verdict;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) {
    verdict.kind = LineKind::empty;
    return verdict;
  }
  if (!stamp_at_start(line, verdict.record)) return verdict;
  const std::string_view reading_text = line.substr(kStampLength);
  if (reading_text == kAsterisks) {
    verdict.kind = LineKind::too_wide;
  } else if (reading_of(reading_text, verdict.record.reading)) {
    verdict.kind = LineKind::record;
  }
  return verdict;
}

}  // namespace report
