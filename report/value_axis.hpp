#pragma once
// The value axis of a chart: round ticks, steps of 1, 2 or 5 times a power
// of ten, from a tick at or below the lowest reading to one at or above the
// highest, so that the axis reads "0 20 40 60 80", not "2 40 78".

#include <string>
#include <vector>

namespace report {

struct ValueAxis {
  double low = 0.0;   // the first tick, the chart's bottom
  double high = 1.0;  // the last tick, the chart's top
  double step = 1.0;
  std::vector<double> ticks;  // low, low + step, ..., high
};

// `min` <= `max`, both finite. A flat chart (min == max) gets a step around
// its value, so that it draws mid-height.
ValueAxis value_axis(double min, double max);

// A tick's label with as many decimals as the step needs ("40", "2.5", "-0.02").
std::string tick_text(double value, double step);

}  // namespace report
