#pragma once
// Numbers as the program handles them: a whole number (signed 64-bit) or a
// floating value (binary64), and the conversions between numbers and text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace values {

struct Number {
  enum class Kind { whole, floating };
  Kind kind = Kind::whole;
  std::int64_t whole = 0;  // valid when kind == whole
  double floating = 0.0;   // valid when kind == floating

  static Number of_whole(std::int64_t v) { return Number{Kind::whole, v, 0.0}; }
  static Number of_floating(double v) { return Number{Kind::floating, 0, v}; }
  bool is_whole() const { return kind == Kind::whole; }
  // The value as binary64, rounded to nearest for large whole numbers.
  double as_double() const { return is_whole() ? static_cast<double>(whole) : floating; }
};

// Exact numeric equality across kinds (1 equals 1.0; 2^63-1 does not equal 2^63).
bool equal(const Number& a, const Number& b);

// The answer to a question: no value for a blank answer, otherwise a number.
using Answer = std::optional<Number>;

// Value of a received line: leading CR/LF/TAB/space skipped, one optional
// "-", the longest run of digits; exact while it fits in 64 bits, then
// accumulated in binary64. Never fails: no digits gives 0.
Number text_to_number(std::string_view text);

// Window arithmetic: exact sum (floating when either side is floating), and
// the division that always yields a floating value.
Number add(const Number& a, const Number& b);
double divide(const Number& sum, std::int64_t window_size);

// Two-decimal text form of a reading, without blanks: "123.00", "-5.00", or
// 23 asterisks when the reading does not fit its field.
std::string text_form(double reading);

}  // namespace values
