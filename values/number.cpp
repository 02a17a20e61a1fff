#include "values/number.hpp"

#include <cmath>
#include <limits>

#include "values/decimal_digits.hpp"
#include "values/nearest_whole.hpp"

namespace values {
namespace {

bool is_blank(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A floating value that holds a whole number inside the signed 64-bit range
// converts to that number exactly; anything else has no whole equivalent.
bool whole_equivalent(double f, std::int64_t& out) {
  constexpr double two_to_63 = 9223372036854775808.0;
  if (!(f >= -two_to_63 && f < two_to_63) || std::trunc(f) != f) return false;
  out = static_cast<std::int64_t>(f);
  return true;
}

}  // namespace

bool equal(const Number& a, const Number& b) {
  if (a.is_whole() && b.is_whole()) return a.whole == b.whole;
  if (!a.is_whole() && !b.is_whole()) return a.floating == b.floating;
  const Number& w = a.is_whole() ? a : b;
  const Number& f = a.is_whole() ? b : a;
  std::int64_t converted = 0;
  return whole_equivalent(f.floating, converted) && converted == w.whole;
}

Number text_to_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Exact while the magnitude fits in 63 bits, then binary64 from the first
  // digit that would pass the bound.
  constexpr std::uint64_t bound_tenth = 922337203685477580u;
  std::uint64_t whole = 0;
  double floating = 0.0;
  bool is_floating = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (!is_floating && (whole < bound_tenth || (whole == bound_tenth && digit <= 7))) {
      whole = whole * 10u + static_cast<std::uint64_t>(digit);
      continue;
    }
    if (!is_floating) {
      floating = static_cast<double>(whole);
      is_floating = true;
    }
    floating = floating * 10.0 + digit;
  }
  if (is_floating) return Number::of_floating(negative ? -floating : floating);
  const auto magnitude = static_cast<std::int64_t>(whole);
  return Number::of_whole(negative ? -magnitude : magnitude);
}

Number add(const Number& a, const Number& b) {
  if (a.is_whole() && b.is_whole()) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a.whole, b.whole, &sum)) return Number::of_whole(sum);
    // Past the 64-bit range only binary64 can hold the sum.
    return Number::of_floating(
        static_cast<double>(static_cast<long double>(a.whole) + static_cast<long double>(b.whole)));
  }
  return Number::of_floating(a.as_double() + b.as_double());
}

double divide(const Number& sum, std::int64_t window_size) {
  if (window_size == 1) return sum.as_double();  // one rounding, to nearest
  if (sum.is_whole()) {
    // The 64-bit mantissa of long double holds every whole operand exactly.
    return static_cast<double>(static_cast<long double>(sum.whole) /
                               static_cast<long double>(window_size));
  }
  return sum.floating / static_cast<double>(window_size);
}

std::string text_form(double reading) {
  const bool wide = !(reading >= -999999999.0 && reading <= 9999999999.0);
  const std::size_t width = wide ? 20 : 10;
  // Asterisks over the whole field, the dot and the two decimals; made only
  // when needed.
  const auto stars = [width] { return std::string(width + 3, '*'); };
  if (!std::isfinite(reading)) return stars();

  double magnitude = std::fabs(reading);
  double integral = std::trunc(magnitude);
  // Readings are whole in this program; a fraction would still get two
  // honest decimals.
  long cents = nearest_long((magnitude - integral) * 100.0);
  if (cents == 100) {
    integral += 1.0;
    cents = 0;
  }
  std::string digits = round_to_significant(exact_decimal_digits(integral), 16);
  const bool negative = reading < 0 && (digits != "0" || cents != 0);
  if (digits.size() + (negative ? 1 : 0) > width) return stars();

  std::string text;
  text.reserve(digits.size() + 4);
  if (negative) text += '-';
  text += digits;
  text += '.';
  append_digits(text, static_cast<int>(cents), 2);
  return text;
}

}  // namespace values
