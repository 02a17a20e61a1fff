#pragma once
// Rounding to the nearest whole number, halves away from zero: the values
// of std::round and std::lround. On Linux without the C math library,
// which a logger would otherwise load for these alone (~0.3 MiB resident);
// the Windows program has its C runtime linked in and keeps the runtime's
// own functions, whose results (one differs: its round of the last double
// below one half) its records and reports have always had.

namespace values {

// std::round(x), for every double: infinities, NaN and the sign of a zero
// result included.
double round_half_away(double x);

// std::lround(x) for x inside the range of long.
long nearest_long(double x);

}  // namespace values
