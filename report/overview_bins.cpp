#include "report/overview_bins.hpp"

#include <algorithm>

namespace report {

ChartColumn& OverviewBins::make_room(std::int64_t time) {
  if (bins_.empty()) {
    first_time_ = last_time_ = time;
    first_bin_ = time >> shift_;
    bins_.emplace_back();
  }
  std::int64_t bin = time >> shift_;
  while (std::max(last_bin(), bin) - std::min(first_bin_, bin) + 1 > kOverviewBins) {
    widen();
    bin = time >> shift_;
  }
  // A deque grows at either end without moving its bins, so that dates going
  // back one by one cost no more than dates going forward.
  for (; bin < first_bin_; --first_bin_) bins_.emplace_front();
  while (bin > last_bin()) bins_.emplace_back();
  return bins_[static_cast<std::size_t>(bin - first_bin_)];
}

void OverviewBins::widen() {
  const std::int64_t first = first_bin_ >> 1;
  const std::int64_t last = last_bin() >> 1;
  std::deque<ChartColumn> wider(static_cast<std::size_t>(last - first + 1));
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    ChartColumn& target =
        wider[static_cast<std::size_t>(((first_bin_ + static_cast<std::int64_t>(i)) >> 1) - first)];
    target.merge(bins_[i]);
  }
  bins_.swap(wider);
  last_target_ = nullptr;
  first_bin_ = first;
  ++shift_;
}

}  // namespace report
