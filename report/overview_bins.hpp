#pragma once
// The readings of the whole log for its overview chart, in a fixed amount of
// memory whatever the span of its dates and their order.
//
// The bins are runs of 2^shift seconds on the one time line of all days
// (time = day number * 86400 + second of the day), aligned to multiples of
// their width. They cover the span from the earliest to the latest record;
// when a record falls so far out that the span would need more than
// kOverviewBins bins, the width doubles, pairs of bins merge, and so on.
// The chart of the whole log (fitted_chart.hpp) has at most 1200 columns
// over the span; once the bins have widened each of its columns takes at
// least 6 of them, so a bin that straddles two columns (the only thing the
// bins cannot tell apart) moves at most a sixth of a column's readings to
// the neighbour. Up to 4.5 hours of span the bins are single seconds, and
// up to two weeks finer than a day chart's 90 s columns.

#include <algorithm>
#include <cstdint>
#include <deque>

#include "report/chart_column.hpp"

namespace report {

constexpr std::int64_t kOverviewBins = 16384;  // 512 KiB of bins at most

class OverviewBins {
 public:
  // `time`: the second on the time line above.
  void add(std::int64_t time, double reading, bool after_gap);

  bool empty() const { return bins_.empty(); }
  // The first and last time with a record; valid when not empty.
  std::int64_t first_time() const { return first_time_; }
  std::int64_t last_time() const { return last_time_; }
  // Bin i starts at time (first_bin() + i) << shift() (it may start before
  // first_time(), the alignment does not follow the records).
  int shift() const { return shift_; }
  std::int64_t first_bin() const { return first_bin_; }
  const std::deque<ChartColumn>& bins() const { return bins_; }

 private:
  // The bin of `time`, after the bins grow (and widen) to reach it.
  ChartColumn& make_room(std::int64_t time);
  void widen();
  std::int64_t last_bin() const { return first_bin_ + std::ssize(bins_) - 1; }

  std::deque<ChartColumn> bins_;
  // The bin of the last record and its index: a log's records come in
  // order, most of them to the bin of the one before. A deque's elements
  // stay where they are when it grows at either end; widen() clears it.
  ChartColumn* last_target_ = nullptr;
  std::int64_t last_target_bin_ = 0;
  std::int64_t first_bin_ = 0;
  int shift_ = 0;
  std::int64_t first_time_ = 0;
  std::int64_t last_time_ = 0;
};

inline void OverviewBins::add(std::int64_t time, double reading, bool after_gap) {
  // >> of a negative number rounds down (C++20), as the alignment wants.
  const std::int64_t bin = time >> shift_;
  if (last_target_ == nullptr || bin != last_target_bin_) {
    const std::int64_t at = bin - first_bin_;
    ChartColumn& target =
        at >= 0 && at < std::ssize(bins_) ? bins_[static_cast<std::size_t>(at)] : make_room(time);
    last_target_ = &target;
    last_target_bin_ = time >> shift_;  // make_room may have widened the bins
  }
  first_time_ = std::min(first_time_, time);
  last_time_ = std::max(last_time_, time);
  if (after_gap) last_target_->after_gap = true;
  last_target_->add(reading);
}

}  // namespace report
