#pragma once
// Rounding to the nearest whole number, halves away from zero, without the
// C math library, which a logger would otherwise load for this alone.

#include <cmath>

namespace values {

// The same value as std::round for every double, infinities, NaN and the
// sign of a zero result included. x - trunc(x) is exact for every double
// (the fraction of a binary64 value is itself one), so the half is compared
// without a rounding error of its own. copysign is a bit operation the
// compiler makes in place.
inline double round_half_away(double x) {
  // From 2^52 on every double is whole; NaN fails the test and is returned.
  if (!(x > -4503599627370496.0 && x < 4503599627370496.0)) return x;
  const auto whole = static_cast<double>(static_cast<long long>(x));  // toward zero
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return std::copysign(whole, x);  // -0.3 gives -0.0, as std::round does
}

}  // namespace values
