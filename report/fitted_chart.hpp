#pragma once
// Charts fitted to their data: the span from the first to the last reading
// (not whole days), drawn from whichever bins of readings are the finest,
// in at most a given number of pixel columns, with time marks that suit
// the span.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "report/chart_svg.hpp"
#include "report/day_summary.hpp"
#include "report/overview_bins.hpp"

namespace report {

constexpr int kOverviewPixels = 1200;
constexpr int kDayPixels = kColumnsPerDay;

// Bins of readings of equal width, one after the other on the time line
// (time_axis.hpp): the overview's, or a day's columns.
struct TimeBins {
  std::int64_t start = 0;  // where bin 0 starts
  std::int64_t width = 1;  // seconds
  std::size_t count = 0;
  std::function<const ChartColumn&(std::size_t)> at;
};

TimeBins overview_bins_of(const OverviewBins& bins);
TimeBins day_bins_of(std::int32_t day, const DayColumns& columns);

// The readings of the bins from `first` to `last` (times, inclusive), the
// span widened to whole bins: one column per bin while they fit in
// `pixels`, else merged into `pixels` columns.
Chart fit_chart(const TimeBins& bins, std::int64_t first, std::int64_t last, int pixels);

// The whole log, first record to last. `bins` must not be empty.
Chart overview_chart(const OverviewBins& bins);

// A day's own chart, all of it, 00:00 to 24:00.
Chart full_day_chart(std::int32_t day, const DayColumns& columns);
// The part of the day from its first record to its last, from the finer of
// the day's columns and the overview's bins.
Chart day_part_chart(const DaySummary& day, const OverviewBins& overview);
// Whether a day's records leave so much of it empty that its chart is
// drawn over their part of the day (the whole day a click away).
bool covers_part_of_day(const DaySummary& day);

}  // namespace report
