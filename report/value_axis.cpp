#include "report/value_axis.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "report/decade.hpp"

namespace report {
namespace {

constexpr double kTargetSteps = 5.0;

// pow(10, floor(log10(raw))): 0 for 0 and infinity for infinity, as there.
double magnitude_of(double raw) {
  if (raw == 0.0) return 0.0;
  if (raw > std::numeric_limits<double>::max()) return raw;
  return power_of_ten(decade_of(raw));
}

// The round step nearest above range / kTargetSteps.
double round_step(double range) {
  const double raw = range / kTargetSteps;
  const double magnitude = magnitude_of(raw);
  const double fraction = raw / magnitude;
  const double nice = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
  return nice * magnitude;
}

}  // namespace

ValueAxis value_axis(double min, double max) {
  ValueAxis axis;
  if (!(max > min)) {
    // A step of about a hundredth of the value (at least 1) on either side.
    const double half = std::fabs(min) > 100.0 ? std::fabs(min) / 100.0 : 1.0;
    min -= half;
    max += half;
  }
  const double step = round_step(max - min);
  // The step must count: beyond 2^53 a double has no room for it.
  if (!std::isfinite(step) || step <= 0.0 || std::fabs(min / step) > 1e15 ||
      std::fabs(max / step) > 1e15) {
    // Readings near the ends of what a double holds: the plain range.
    axis.low = min;
    axis.high = max;
    axis.step = max - min;
    axis.ticks = {min, max};
    return axis;
  }
  const double first = std::floor(min / step);
  const double last = std::ceil(max / step);
  axis.step = step;
  axis.low = first * step;
  axis.high = last * step;
  // Counted in whole steps, so that no tick drifts by adding steps up.
  for (double i = first; i <= last; i += 1.0) axis.ticks.push_back(i * step);
  return axis;
}

std::string tick_text(double value, double step) {
  char buffer[400];
  const int decimals = tick_decimals(step);
  if (std::fabs(value) < step / 2.0) value = 0.0;  // no "-0"
  std::to_chars_result result;
  if (std::fabs(value) >= 1e15 || decimals > 12) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  } else {
    result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  }
  return std::string(buffer, result.ptr);
}

}  // namespace report
