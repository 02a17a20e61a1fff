#pragma once
// The readings of the whole log for its overview chart, in a fixed amount of
// memory whatever the span of its dates and their order.
//
// The bins are runs of 2^shift columns of 90 s on the one time line of all
// days (column index = day number * kColumnsPerDay + column of the day),
// aligned to multiples of their width. They cover the span from the
// earliest to the latest record; when a record falls so far out that the
// span would need more than kOverviewBins bins, the width doubles, pairs of
// bins merge, and so on. The final chart (overview_chart.hpp) has at most
// 1200 columns over the span, so each of its columns takes at least 6 bins:
// a bin that straddles two of its columns (the only thing the bins cannot
// tell apart) moves at most a sixth of a column's readings to the
// neighbour. Up to 17 days of span the bins are single 90 s columns and the
// chart is exact.

#include <cstdint>
#include <deque>

#include "report/chart_column.hpp"

namespace report {

constexpr std::int64_t kOverviewBins = 16384;  // 512 KiB of bins at most

class OverviewBins {
 public:
  // `column`: the index on the time line above.
  void add(std::int64_t column, double reading, bool after_gap);

  bool empty() const { return bins_.empty(); }
  // The first and last column with a record; valid when not empty.
  std::int64_t first_column() const { return first_column_; }
  std::int64_t last_column() const { return last_column_; }
  // Bin i starts at column (first_bin() + i) << shift() (it may start before
  // first_column(), the alignment does not follow the records).
  int shift() const { return shift_; }
  std::int64_t first_bin() const { return first_bin_; }
  const std::deque<ChartColumn>& bins() const { return bins_; }

 private:
  // The bin of `column`, after the bins grow (and widen) to reach it.
  ChartColumn& make_room(std::int64_t column);
  void widen();
  std::int64_t last_bin() const { return first_bin_ + std::ssize(bins_) - 1; }

  std::deque<ChartColumn> bins_;
  std::int64_t first_bin_ = 0;
  int shift_ = 0;
  std::int64_t first_column_ = 0;
  std::int64_t last_column_ = 0;
};

}  // namespace report
