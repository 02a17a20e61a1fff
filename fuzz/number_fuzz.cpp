// The text-to-number rule, the division and the text form on any input:
// no crash, and the properties every caller relies on.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.hpp"
#include "values/number.hpp"

namespace {

using fuzz::check;

bool is_blank(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits the rule reads and whether they are negative, found by a
// separate, plain scan.
struct Scanned {
  bool negative = false;
  std::string digits;  // without leading zeros; empty for zero
};

Scanned scan(std::string_view text) {
  Scanned s;
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i < text.size() && text[i] == '-') {
    s.negative = true;
    ++i;
  }
  while (i < text.size() && text[i] == '0') ++i;
  while (i < text.size() && is_digit(text[i])) s.digits += text[i++];
  return s;
}

void check_text_to_number(std::string_view text) {
  const values::Number n = values::text_to_number(text);
  const Scanned s = scan(text);
  const std::string_view max_digits = "9223372036854775807";
  const bool fits = s.digits.size() < max_digits.size() ||
                    (s.digits.size() == max_digits.size() && s.digits <= max_digits);
  if (fits) {
    check(n.is_whole(), "a magnitude up to 2^63-1 stays a whole number");
    std::int64_t magnitude = 0;
    if (!s.digits.empty()) {
      std::from_chars(s.digits.data(), s.digits.data() + s.digits.size(), magnitude);
    }
    check(n.whole == (s.negative ? -magnitude : magnitude), "whole value is exact");
    return;
  }
  check(!n.is_whole(), "a magnitude past 2^63-1 is a floating value");
  check(!std::isnan(n.floating), "never NaN");
  check(std::signbit(n.floating) == s.negative, "sign kept");
  const double magnitude = std::fabs(n.floating);
  check(magnitude >= 9223372036854775807.0, "floating only past the 64-bit bound");
  // Each step rounds once, so the error stays far below a part in 10^9.
  const double expected = std::strtod(s.digits.c_str(), nullptr);
  if (expected < 1e300) {
    check(std::fabs(magnitude - expected) <= expected * 1e-9, "floating value close to the text");
  }
}

// Shape of every text form: "-"? digits "." two digits, no leading zero, no
// minus before zero; or the asterisks of a full field.
void check_shape(const std::string& t) {
  check(t.size() >= 4 && t.size() <= 23, "text form is 4..23 characters");
  if (t.find('*') != std::string::npos) {
    check(t == std::string(23, '*'), "asterisks fill the whole field of 23");
    return;
  }
  std::size_t i = t[0] == '-' ? 1 : 0;
  const std::size_t point = t.size() - 3;
  check(t[point] == '.' && is_digit(t[point + 1]) && is_digit(t[point + 2]), "two decimals");
  check(point > i, "at least one integer digit");
  for (std::size_t k = i; k < point; ++k) check(is_digit(t[k]), "integer part is digits");
  check(point - i == 1 || t[i] != '0', "no leading zero");
  check(!(i == 1 && t == "-0.00"), "no minus sign before zero");
  check(point <= 20, "sign and digits fit 20 places");
}

// The text form of a whole reading: exact up to 2^53 and read back by the
// rule to the same value; above, 16 significant digits then zeros.
void check_whole_reading(double v) {
  const std::string t = values::text_form(v);
  check_shape(t);
  constexpr double two_to_53 = 9007199254740992.0;
  if (std::fabs(v) <= two_to_53) {
    const auto w = static_cast<std::int64_t>(v);
    check(t == std::to_string(w) + ".00", "exact text of a whole reading");
    const values::Number back = values::text_to_number(t + "\r\n");
    check(back.is_whole() && back.whole == w, "text form reads back to the reading");
    return;
  }
  if (t[0] == '*') {
    // Only a sign and more than 20 digits overflow the field.
    check(v >= 9.9999999999999e19 || v <= -9.9999999999999e18, "asterisks only when too wide");
    return;
  }
  check(v < 1.00000000000001e20 && v > -1.00000000000001e19, "too wide a reading got digits");
  const std::size_t begin = t[0] == '-' ? 1 : 0;
  const std::size_t digits = t.size() - 3 - begin;
  for (std::size_t k = begin + 16; k < begin + digits; ++k) {
    check(t[k] == '0', "digits after the 16th are zeros");
  }
  // The 16 leading digits may be a few units off in the last place.
  const double back = std::strtod(t.c_str(), nullptr);
  const double unit = std::pow(10.0, static_cast<double>(digits) - 16.0);
  check(std::fabs(back - v) <= 5.0 * unit, "16 leading digits close to the reading");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_text_to_number(text);

  // The reading the program makes of that line: divided by the window size 1.
  const values::Number n = values::text_to_number(text);
  const double reading = values::divide(n, 1);
  check(reading == n.as_double(), "division by 1 is the nearest binary64 value");
  check_shape(values::text_form(reading));

  fuzz::Input in(data, size);
  const std::uint64_t bits = in.u64();
  double any = 0.0;
  std::memcpy(&any, &bits, sizeof any);
  check_shape(values::text_form(any));  // fractions, infinities and NaN included

  check_whole_reading(static_cast<double>(static_cast<std::int64_t>(bits)));
  // Readings of up to 16 digits, where most of them lie.
  check_whole_reading(static_cast<double>(static_cast<std::int64_t>(bits % 20000000000000001u) -
                                          10000000000000000));

  const auto window = static_cast<std::int64_t>(in.u32(4) | 1u);
  const double quotient = values::divide(n, window);
  check(std::isfinite(quotient) || !std::isfinite(n.as_double()), "quotient of a finite sum");
  return 0;
}
