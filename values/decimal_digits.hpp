#pragma once
// Exact decimal digits of large whole binary64 values, which no standard
// formatting call guarantees on every C runtime.

#include <cstddef>
#include <string>

namespace values {

// Appends `value` as exactly `places` digits (1 to 4), leading zeros
// included and higher places cut off, so that date and time fields keep
// their length even for a value out of the calendar's usual range. Written
// digit by digit: a record takes six of these, and a formatting call per
// field cost more than the rest of the record text together.
void append_digits(std::string& out, int value, int places);

// Appends a value >= 0 in decimal digits without leading zeros ("0" for
// zero), digit by digit for the same reason (the terminal's cursor moves
// and colours).
void append_whole(std::string& out, unsigned value);

// Digits of a finite, non-negative, whole value, without leading zeros
// ("0" for zero).
std::string exact_decimal_digits(double whole_value);

// Keeps the first `kept` digits, rounding half up on the first dropped digit
// (the carry may add a digit in front), and writes every later place as 0.
std::string round_to_significant(std::string digits, std::size_t kept);

}  // namespace values
