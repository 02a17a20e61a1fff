#include <cmath>

#include "values/nearest_whole.hpp"

namespace values {

// x - trunc(x) is exact for every double (the fraction of a binary64 value
// is itself one), so the half is compared without a rounding error of its
// own; glibc's round and lround give the same. copysign is a bit operation
// the compiler makes in place.
double round_half_away(double x) {
  // From 2^52 on every double is whole; NaN fails the test and is returned.
  if (!(x > -4503599627370496.0 && x < 4503599627370496.0)) return x;
  const auto whole = static_cast<double>(static_cast<long long>(x));  // toward zero
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1.0;
  if (fraction <= -0.5) return whole - 1.0;
  return std::copysign(whole, x);  // -0.3 gives -0.0
}

long nearest_long(double x) { return static_cast<long>(round_half_away(x)); }

}  // namespace values
