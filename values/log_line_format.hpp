#pragma once
// The log's line, defined once: "yyyy-mm-dd hh:mm:ss , <reading>", the
// reading in its two-decimal text form (values::text_form) or, when it did
// not fit its field, 23 asterisks; CR LF ends it. Its writer, the record's
// text (the screen shows it, the log adds CR LF). Its reader's side: the
// fixed-width pieces every line is checked for, inline, as the readers of a
// whole log (the report) run them once per line in their own loops; and the
// whole line, for a reader of single lines.

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "values/clock.hpp"
#include "values/date_style.hpp"

namespace values::log_line {

// Date text, " ", time text, " , ", text form of the reading. Date and time
// both come from `now`, one clock reading, so a record made at midnight can
// never pair one day's date with the next day's time.
std::string record_text(const DateStyle& style, const CivilTime& now, double reading);

// The same text written into `out` (emptied first): a buffer kept from record
// to record holds it without a new allocation.
void make_record_text(std::string& out, const DateStyle& style, const CivilTime& now,
                      double reading);

// The same, reading the clock exactly once.
std::string record_text(const DateStyle& style, Clock& clock, double reading);

constexpr std::size_t kStampLength = 22;  // "yyyy-mm-dd hh:mm:ss , "
constexpr std::string_view kAsterisks = "***********************";
// Up to this many whole digits the reading is computed exactly in integers
// (whole * 100 + cents stays below 2^53); longer ones go through from_chars.
constexpr std::size_t kExactDigits = 13;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number of the digits at text[at], text[at + 1], ...; -1 unless all are digits.
inline int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

inline std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bytes of a little-endian word, first byte lowest: the test below works on
// all eight at once.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t bytes8(const char (&text)[9]) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(text[i]);
  return word;
}

// "hh:mm:ss" at `at`, checked in one go: the two colons in place and the
// six other bytes digits (0x30..0x39: high nibble 3, and still 3 after
// adding 6). Returns the second of the day, or -1.
inline std::int32_t time_of_day(const char* at) {
  constexpr std::uint64_t kColons = bytes8("\0\0:\0\0:\0\0");
  constexpr std::uint64_t kColonMask = bytes8("\0\0\xff\0\0\xff\0\0");
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  constexpr std::uint64_t kThrees = 0x3030303030303030u;
  constexpr std::uint64_t kSixes = 0x0606060606060606u;
  const std::uint64_t word = load8(at);
  if ((word & kColonMask) != kColons) return -1;
  const std::uint64_t digits = (word & ~kColonMask) | (kThrees & kColonMask);
  if ((digits & kHigh) != kThrees || ((digits + kSixes) & kHigh) != kThrees) return -1;
  // Each byte its digit (the colons 0); then each byte ten times itself plus
  // the next: bytes 0, 3 and 6 hold the hour, minute and second (at most
  // 99, so nothing carries into the next byte).
  const std::uint64_t values = digits - kThrees;
  const std::uint64_t pairs = values * 10 + (values >> 8);
  const int hour = static_cast<int>(pairs & 0xFF);
  const int minute = static_cast<int>((pairs >> 24) & 0xFF);
  const int second = static_cast<int>((pairs >> 48) & 0xFF);
  if (hour > 23 || minute > 59 || second > 59) return -1;
  return (hour * 60 + minute) * 60 + second;
}

// The reading after the stamp: an optional '-', digits, '.' and two
// decimals; false for anything else.
inline bool reading_of(std::string_view text, double& reading) {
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
    // The instrument sends whole numbers: most readings need no division
    // (the same double either way).
    const double magnitude =
        cents == 0 ? static_cast<double>(whole) : static_cast<double>(whole * 100 + cents) / 100.0;
    reading = negative ? -magnitude : magnitude;
    return true;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), reading);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The fields of a whole line (without its line end): a date that exists, a
// time of day, and a reading that is a text form or the asterisks; none for
// any other line.
struct Fields {
  CivilTime time;            // its millisecond 0
  std::string_view reading;  // the text as in the line
  bool too_wide = false;     // the asterisks: no value
  double value = 0.0;        // the reading, when not too wide
};
std::optional<Fields> parse(std::string_view line);

// True when the day exists in its month of the proleptic Gregorian calendar.
bool date_exists(int year, int month, int day);

}  // namespace values::log_line
