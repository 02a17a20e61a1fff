/*
 * Turns a typed line into a number, a blank answer or an error to report. The grammar is checked
 * by hand first, and only a text that passes it whole is converted: to a 64-bit integer when it
 * has no point and fits, else by from_chars. A text refused there can go to bad_answer_error,
 * which picks the report from the text's shape alone. Nothing is kept between calls.
 */
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

#include "console/answers/answers.hpp"

namespace console {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Length of the run of digits at the start of text.
std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return n;
}

std::optional<values::Number> whole_value(std::string_view digits, bool negative) {
  constexpr std::uint64_t bound = std::numeric_limits<std::int64_t>::max();
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so that magnitude * 10 + digit cannot pass the bound. After
    // 922337203685477580 the limit for a digit 7 is that same number, so it is taken; for an 8 the
    // limit is one less, and the text is not a whole value.
    if (magnitude > (bound - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return values::Number::of_whole(negative ? -value : value);
}

}  // namespace

std::optional<values::Answer> parse_answer(std::string_view text) {
  const std::string_view number = trim_spaces(text);
  if (number.empty()) return values::Answer{};

  std::string_view rest = number;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  const std::size_t whole_digits = digit_run(rest);
  if (whole_digits == 0) return std::nullopt;
  const std::string_view whole_part = rest.substr(0, whole_digits);
  rest.remove_prefix(whole_digits);
  bool has_point = false;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    const std::size_t fraction_digits = digit_run(rest);
    if (fraction_digits == 0) return std::nullopt;
    rest.remove_prefix(fraction_digits);
    has_point = true;
  }
  if (!rest.empty()) return std::nullopt;

  if (!has_point) {
    // Digits too many for 64 bits fall through to the floating conversion below.
    if (auto whole = whole_value(whole_part, negative)) return values::Answer{*whole};
  }
  double value = 0.0;
  // The grammar above is a subset of what from_chars reads, which rounds
  // to nearest however many digits there are.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Only texts longer than any answer get here: too large or too small.
    const bool nonzero = whole_part.find_first_not_of('0') != std::string_view::npos;
    // from_chars leaves value unchanged when out of range, so it is set here: a nonzero digit
    // before the point means too large, only zeros there mean too small.
    value = nonzero ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (result.ec != std::errc{}) {
    return std::nullopt;
  }
  return values::Answer{values::Number::of_floating(value)};
}

FatalError bad_answer_error(std::string_view text) {
  const std::string_view name = trim_spaces(text);
  bool is_name = !name.empty() && (is_letter(name.front()) || name.front() == '_');
  // One character outside the set is enough for a syntax error: "com3" is a name, "a b" is not.
  for (char c : name) is_name = is_name && (is_letter(c) || is_digit(c) || c == '_');
  if (is_name) {
    std::string capitals(name);
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return FatalError{1003, "Variable does not exist", capitals, {"Quit", "Retry"}};
  }
  return FatalError{1449, "Syntax error", "&", {"Quit"}};
}

}  // namespace console
