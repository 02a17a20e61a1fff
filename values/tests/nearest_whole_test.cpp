#include "values/nearest_whole.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "values/decimal_digits.hpp"
#include "values/number.hpp"

namespace {

// Bit for bit: the sign of a zero and NaN count too.
void expect_as_std_round(double x) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(values::round_half_away(x)),
            std::bit_cast<std::uint64_t>(std::round(x)))
      << "x = " << std::hexfloat << x;
  if (std::fabs(x) < 1e18) {
    EXPECT_EQ(values::nearest_long(x), std::lround(x)) << std::hexfloat << x;
  }
}

TEST(NearestWhole, GivesStdRoundOnTheEdges) {
  // Each with its negative: halves, the last double below a half, the
  // bound from which every double is whole, a subnormal, the ends.
  const double edges[] = {0.0,
                          0.5,
                          0.49999999999999994,
                          1.5,
                          2.5,
                          0.3,
                          4503599627370495.5,
                          4503599627370496.0,
                          9007199254740993.0,
                          1e300,
                          5e-324,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (const double x : edges) {
    expect_as_std_round(x);
    expect_as_std_round(-x);
  }
}

TEST(NearestWhole, GivesStdRoundAroundEveryHalfAndWhole) {
  // The neighbours of k/2 are where a rounding error of its own would show.
  for (int k = -4000; k <= 4000; ++k) {
    double x = k / 2.0;
    for (int step = 0; step < 3; ++step) x = std::nextafter(x, -1e9);
    for (int step = 0; step < 7; ++step, x = std::nextafter(x, 1e9)) expect_as_std_round(x);
  }
  for (int k = -100000; k <= 100000; ++k) expect_as_std_round(k / 1000.0 * 10.0);
}

// The record's number before the math library went out of it: std::lround
// for the cents and frexp/ldexp for the digits past 2^64.
std::string exact_digits_by_frexp(double whole_value) {
  if (whole_value < 18446744073709551616.0) {
    return std::to_string(static_cast<std::uint64_t>(whole_value));
  }
  int exponent = 0;
  const double fraction = std::frexp(whole_value, &exponent);
  std::string digits = std::to_string(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
  for (int step = 0; step < exponent - 53; ++step) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      const int d = (*it - '0') * 2 + carry;
      *it = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry != 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
  }
  return digits;
}

std::string text_form_by_lround(double reading) {
  const bool wide = !(reading >= -999999999.0 && reading <= 9999999999.0);
  const std::size_t width = wide ? 20 : 10;
  if (!std::isfinite(reading)) return std::string(width + 3, '*');
  double integral = std::trunc(std::fabs(reading));
  long cents = std::lround((std::fabs(reading) - integral) * 100.0);
  if (cents == 100) {
    integral += 1.0;
    cents = 0;
  }
  const std::string digits = values::round_to_significant(exact_digits_by_frexp(integral), 16);
  const bool negative = reading < 0 && (digits != "0" || cents != 0);
  if (digits.size() + (negative ? 1 : 0) > width) return std::string(width + 3, '*');
  std::string text = negative ? "-" : "";
  text += digits + '.';
  values::append_digits(text, static_cast<int>(cents), 2);
  return text;
}

TEST(NearestWhole, RecordTextAsWithLround) {
  // Every window's mean of small sums (halves, thirds, ... the cents' ties
  // among them), negative ones too, then whole readings up to the stars.
  for (std::int64_t window = 1; window <= 64; ++window) {
    for (std::int64_t sum = -3000; sum <= 3000; ++sum) {
      const double mean = values::divide(values::Number::of_whole(sum), window);
      ASSERT_EQ(values::text_form(mean), text_form_by_lround(mean)) << sum << " / " << window;
    }
  }
  for (double x = 1.0; x < 1e22; x *= 1.37) {
    for (const double v : {x, -x, std::nextafter(x, 0.0), x / 7.0, -x / 7.0}) {
      ASSERT_EQ(values::text_form(v), text_form_by_lround(v)) << std::hexfloat << v;
    }
  }
  for (const double v : {18446744073709551616.0, 18446744073709555712.0, 9.9999999999999999e19,
                         1e20, -1e19, 36893488147419103232.0}) {
    EXPECT_EQ(values::exact_decimal_digits(std::fabs(v)), exact_digits_by_frexp(std::fabs(v)));
    EXPECT_EQ(values::text_form(v), text_form_by_lround(v)) << std::hexfloat << v;
  }
}

}  // namespace
