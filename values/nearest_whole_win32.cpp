/*
 * Hands both roundings to the C runtime's own functions.
 */
#include <cmath>

#include "values/nearest_whole.hpp"

namespace values {

double round_half_away(double x) { return std::round(x); }

long nearest_long(double x) { return std::lround(x); }

}  // namespace values
