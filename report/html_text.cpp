/*
 * Turns the log's bytes, readings, times and counts into page text, independently of the locale.
 * append_escaped copies valid UTF-8 and replaces what a page cannot hold. Numbers take two steps:
 * reading_text writes them with a dot, and italian_number regroups that text for the page.
 */
#include "report/html_text.hpp"

#include <charconv>

#include "values/decimal_digits.hpp"
#include "values/nearest_whole.hpp"

namespace report {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[at], or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  // C0 and C1 could only start overlong forms, and F5 and above only codes past 10FFFF, so none of
  // them counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 80 94
  // gives 0x2, then 0x80, then 0x2014, the long dash.
  std::uint32_t code = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms such as E0 80 80, codes past the last one, and surrogates.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_length(text, i);
      if (length == 0) {
        out += kReplacement;
        // Skips a single byte, so that valid text right after a broken sequence survives: E2 28
        // becomes the replacement and "(".
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (c < 0x20 && c != '\t') {
          out += kReplacement;
        } else if (c == 0x7F) {
          out += kReplacement;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

std::string reading_text(double value) {
  // The largest double has 309 digits before the point; with sign, point and two decimals that
  // makes 313 characters.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (result.ec != std::errc()) return "***********************";
  std::string text(buffer, result.ptr);
  // A small negative value such as -0.001 rounds to zero but keeps its sign.
  if (text == "-0.00") text = "0.00";
  return text;
}

std::string italian_number(std::string_view plain) {
  const std::size_t sign = !plain.empty() && plain.front() == '-' ? 1 : 0;
  std::size_t digits_end = sign;
  while (digits_end < plain.size() && plain[digits_end] >= '0' && plain[digits_end] <= '9') {
    ++digits_end;
  }
  const std::string_view rest = plain.substr(digits_end);
  const bool fraction = !rest.empty() && rest.front() == '.';
  // Needs at least one digit, then nothing or a dot followed by digits alone.
  const bool plain_number =
      digits_end > sign && (rest.empty() || fraction) &&
      rest.find_first_not_of("0123456789", fraction ? 1 : 0) == std::string_view::npos;
  if (!plain_number) {
    std::string text(plain);
    for (char& c : text) {
      if (c == '.') c = ',';  // "1.5e+20": the comma all the same
    }
    return text;
  }
  std::string text(plain.substr(0, sign));
  const std::size_t whole = digits_end - sign;
  for (std::size_t i = 0; i < whole; ++i) {
    // A dot goes where the digits left are a multiple of three: in "-1234.50" that is before the
    // 2, giving "-1.234,50".
    if (i > 0 && (whole - i) % 3 == 0) text += '.';
    text += plain[sign + i];
  }
  if (fraction) {
    text += ',';
    text += rest.substr(1);
  }
  return text;
}

void append_coordinate(std::string& out, double value) {
  const double tenths = values::round_half_away(value * 10.0);
  const long long whole = static_cast<long long>(tenths) / 10;
  const long long tenth = static_cast<long long>(tenths) % 10;
  // For -0.4 the whole part is 0 and loses the sign, so it is written by hand.
  if (tenths < 0 && whole == 0) out += '-';
  out += std::to_string(whole);
  if (tenth != 0) {
    out += '.';
    out += static_cast<char>('0' + (tenth < 0 ? -tenth : tenth));
  }
}

std::string clock_text(std::int32_t seconds) {
  const int parts[3] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
  std::string text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text += ':';
    values::append_digits(text, parts[i], 2);
  }
  return text;
}

std::string count_text(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += '.';
    text += digits[i];
  }
  return text;
}

}  // namespace report
