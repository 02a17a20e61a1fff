#include "report/decade.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

int library_decade(double x) { return static_cast<int>(std::floor(std::log10(x))); }

int library_tick_decimals(double step) {
  const double places = -std::floor(std::log10(step) + 1e-9);
  if (!(places > 0)) return 0;
  return places > 12 ? 13 : static_cast<int>(places);
}

// Each decade's first value and the one below it: with the library's log10
// monotonic, the table then answers as it does for every value between.
TEST(Decade, EveryDecadeStartsWhereTheLibrarySays) {
  for (int n = -323; n <= 308; ++n) {
    // From a few steps above pow(10, n) down to the library's first value.
    double x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(std::pow(10.0, n)) + 4);
    ASSERT_EQ(library_decade(x), n);
    while (library_decade(std::nextafter(x, 0.0)) >= n) x = std::nextafter(x, 0.0);
    EXPECT_EQ(report::decade_of(x), n) << "the first value of " << n << ": " << std::hexfloat << x;
    EXPECT_EQ(report::decade_of(std::nextafter(x, 0.0)), n - 1) << n;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(report::power_of_ten(n)),
              std::bit_cast<std::uint64_t>(std::pow(10.0, n)))
        << "pow(10, " << n << ") = " << std::hexfloat << std::pow(10.0, n);
  }
  EXPECT_EQ(report::decade_of(5e-324), -324);
  EXPECT_EQ(report::power_of_ten(-324), 0.0);
  EXPECT_EQ(report::decade_of(std::numeric_limits<double>::max()), 308);
  EXPECT_EQ(report::decade_of(std::numeric_limits<double>::infinity()), 308);
}

TEST(Decade, AnyValueAsTheLibrary) {
  std::mt19937_64 random(31);
  for (int i = 0; i < 200000; ++i) {
    // Positive finite bit patterns, and values a few hundred steps from a
    // power of ten, where log10's rounding decides.
    const double any = std::bit_cast<double>(random() % 0x7ff0000000000000u + 1);
    ASSERT_EQ(report::decade_of(any), library_decade(any)) << std::hexfloat << any;
    const double near = std::bit_cast<double>(
        std::bit_cast<std::uint64_t>(std::pow(10.0, static_cast<int>(random() % 600) - 300)) -
        random() % 1000 + 500);
    ASSERT_EQ(report::decade_of(near), library_decade(near)) << std::hexfloat << near;
    ASSERT_EQ(report::tick_decimals(any), library_tick_decimals(any)) << std::hexfloat << any;
    ASSERT_EQ(report::tick_decimals(near), library_tick_decimals(near)) << std::hexfloat << near;
  }
}

TEST(Decade, TickDecimalsAsTheLibrary) {
  // Around every step the axis makes (1, 2, 5 times a power of ten) and the
  // thresholds of the decimals, where log10 + 1e-9 crosses a whole number.
  for (int n = -16; n <= 3; ++n) {
    for (const double m : {1.0, 2.0, 5.0, 0.999999997697, 0.99999999769}) {
      double x = m * std::pow(10.0, n);
      for (int step = 0; step < 2000; ++step) x = std::nextafter(x, 0.0);
      for (int step = 0; step < 4000; ++step, x = std::nextafter(x, 1e300)) {
        ASSERT_EQ(report::tick_decimals(x), library_tick_decimals(x)) << std::hexfloat << x;
      }
    }
  }
  EXPECT_EQ(report::tick_decimals(std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
