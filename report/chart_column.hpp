#pragma once
// One column of a chart: the band from the lowest to the highest reading that
// fell in it, and their mean.

#include <cstdint>

namespace report {

struct ChartColumn {
  double sum = 0.0;
  double min = 0.0;
  double max = 0.0;
  std::uint32_t count = 0;
  // A pause of more than kBreakSeconds (or a clock set back) ends just
  // before or inside this column: the mean line does not join it to the left.
  bool after_gap = false;

  void add(double reading) {
    if (count == 0 || reading < min) min = reading;
    if (count == 0 || reading > max) max = reading;
    sum += reading;
    ++count;
  }
  void merge(const ChartColumn& other) {
    if (other.count == 0) return;
    if (count == 0 || other.min < min) min = other.min;
    if (count == 0 || other.max > max) max = other.max;
    sum += other.sum;
    count += other.count;
    after_gap = after_gap || other.after_gap;
  }
  double mean() const { return sum / count; }
};

// Records further apart than this are not joined by the chart's line.
constexpr std::int64_t kBreakSeconds = 60;

}  // namespace report
