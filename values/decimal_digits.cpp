#include "values/decimal_digits.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace values {

std::string exact_decimal_digits(double whole_value) {
  if (whole_value < 18446744073709551616.0) {
    return std::to_string(static_cast<std::uint64_t>(whole_value));
  }
  // value = mantissa * 2^exponent with a 53-bit mantissa: start from the
  // mantissa's digits and double them exponent times (least significant first).
  // Both are read from the value's bits (a value this large is normal), not
  // from frexp, which would bind the program to the C math library.
  const auto bits = std::bit_cast<std::uint64_t>(whole_value);
  constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
  const std::uint64_t mantissa = (bits & (kHiddenBit - 1)) | kHiddenBit;
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  std::string reversed = std::to_string(mantissa);
  std::reverse(reversed.begin(), reversed.end());
  for (int step = 0; step < exponent; ++step) {
    int carry = 0;
    for (char& c : reversed) {
      const int d = (c - '0') * 2 + carry;
      c = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry != 0) reversed += static_cast<char>('0' + carry);
  }
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

std::string round_to_significant(std::string digits, std::size_t kept) {
  if (digits.size() <= kept) return digits;
  const bool round_up = digits[kept] >= '5';
  std::fill(digits.begin() + static_cast<std::ptrdiff_t>(kept), digits.end(), '0');
  if (!round_up) return digits;
  for (std::size_t i = kept; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

void append_digits(std::string& out, int value, int places) {
  // A date or time field has at most four places.
  static constexpr int kModulus[] = {1, 10, 100, 1000, 10000};
  const int modulus = kModulus[places];
  int v = value % modulus;
  if (v < 0) v += modulus;
  char buffer[4];
  for (int i = places; i-- > 0; v /= 10) buffer[i] = static_cast<char>('0' + v % 10);
  out.append(buffer, static_cast<std::size_t>(places));
}

void append_whole(std::string& out, unsigned value) {
  char digits[10];  // 4294967295
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  out.append(digits + start, sizeof digits - start);
}

}  // namespace values
