#pragma once
// Powers of ten for the value axis: the decade of a value, floor(log10(x)),
// and pow(10, n), as the C math library gives them, one rounding error of
// log10 near each power of ten included, so that the axis keeps its ticks
// and labels to the byte. On Linux from tables, so that a logger never
// loads the math library, which it has no other use for; the Windows
// program has its C runtime linked in and asks it.

namespace report {

// floor(log10(x)) for x > 0 (finite or infinite); -324 at the bottom of
// the subnormals, 308 from 1e308 up.
int decade_of(double x);

// pow(10, n) for n in -324..308 (0 at -324, where pow underflows).
double power_of_ten(int n);

// -floor(log10(step) + 1e-9) for a step > 0, 0 when that is negative, and
// 13 for every count above 12: a tick's decimals.
int tick_decimals(double step);

}  // namespace report
