/*
 * Gets decades, powers of ten and tick decimals from the C runtime's log10 and pow.
 */
#include <cmath>

#include "report/decade.hpp"

namespace report {

int decade_of(double x) {
  const double decade = std::floor(std::log10(x));
  // Compared before the cast: log10 of infinity is infinity, which no int can hold.
  return decade > 308.0 ? 308 : static_cast<int>(decade);
}

double power_of_ten(int n) { return std::pow(10.0, n); }

int tick_decimals(double step) {
  const double places = -std::floor(std::log10(step) + 1e-9);
  if (!(places > 0)) return 0;
  return places > 12 ? 13 : static_cast<int>(places);
}

}  // namespace report
