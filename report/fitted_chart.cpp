/*
 * Turns a span of time and a row of equally wide bins into a chart of limited width. Two adapters
 * give the overview's bins and a day's columns the same shape, so that fit_chart can serve the
 * whole log, a full day and part of a day. The adapters keep references, so the bins must outlive
 * the TimeBins made from them.
 */
#include "report/fitted_chart.hpp"

#include <algorithm>
#include <cstdint>

#include "report/calendar_day.hpp"
#include "report/time_axis.hpp"

namespace report {
namespace {

// A day whose records span less than this gets its chart over that span.
constexpr std::int32_t kPartOfDaySeconds = 18 * 3600;
// A chart spans at least a minute: a single record is a point in it, not a
// bar across the whole chart.
constexpr std::int64_t kShortestSpan = 60;

// [first, last] widened to kShortestSpan around its middle, within [low, high].
void widen_to_shortest(std::int64_t& first, std::int64_t& last, std::int64_t low,
                       std::int64_t high) {
  // Both ends are inclusive, so a single record spans 1 second and 59 are missing: 100..100
  // becomes 71..130. A span that passes a limit is shifted rather than cut, which keeps its 60
  // seconds.
  const std::int64_t missing = kShortestSpan - (last - first + 1);
  if (missing <= 0) return;
  first -= missing / 2;
  last = first + kShortestSpan - 1;
  if (first < low) {
    last += low - first;
    first = low;
  }
  if (last > high) {
    first -= last - high;
    last = high;
  }
}

}  // namespace

TimeBins overview_bins_of(const OverviewBins& bins) {
  TimeBins view;
  view.width = std::int64_t{1} << bins.shift();
  view.start = bins.first_bin() * view.width;
  view.count = bins.bins().size();
  view.at = [&bins](std::size_t i) -> const ChartColumn& { return bins.bins()[i]; };
  return view;
}

TimeBins day_bins_of(std::int32_t day, const DayColumns& columns) {
  TimeBins view;
  view.width = kSecondsPerColumn;
  view.start = day_start(day);
  view.count = columns.size();
  view.at = [&columns](std::size_t i) -> const ChartColumn& { return columns[i]; };
  return view;
}

Chart fit_chart(const TimeBins& bins, std::int64_t first, std::int64_t last, int pixels) {
  // The span may start before bin 0 once it is widened. Rounding down puts -5 with a width of 90
  // in bin -1, where plain division would give 0.
  const std::int64_t first_bin = floor_div(first - bins.start, bins.width);
  const std::int64_t last_bin = floor_div(last - bins.start, bins.width);
  const std::int64_t span_bins = last_bin - first_bin + 1;
  Chart chart;
  chart.first = bins.start + first_bin * bins.width;
  chart.seconds = span_bins * bins.width;
  const std::int64_t width = std::min<std::int64_t>(pixels, span_bins);
  chart.columns.resize(static_cast<std::size_t>(width));
  chart.pitch = static_cast<double>(pixels) / static_cast<double>(width);
  // Bins outside the stored ones are not read; their columns stay empty.
  const std::int64_t from = std::max<std::int64_t>(first_bin, 0);
  const std::int64_t to =
      std::min<std::int64_t>(last_bin, static_cast<std::int64_t>(bins.count) - 1);
  for (std::int64_t i = from; i <= to; ++i) {
    const ChartColumn& bin = bins.at(static_cast<std::size_t>(i));
    if (bin.count == 0) continue;
    // Multiplying before dividing spreads the bins evenly: with 1920 bins in 960 columns, bins 0
    // and 1 share column 0 and bin 1919 lands in column 959. When all bins fit, each keeps a
    // column of its own.
    chart.columns[static_cast<std::size_t>((i - first_bin) * width / span_bins)].merge(bin);
  }
  chart.marks =
      time_marks(chart.first, chart.first + chart.seconds - 1, static_cast<double>(width));
  return chart;
}

Chart overview_chart(const OverviewBins& bins) {
  std::int64_t first = bins.first_time();
  std::int64_t last = bins.last_time();
  widen_to_shortest(first, last, INT64_MIN / 2, INT64_MAX / 2);
  return fit_chart(overview_bins_of(bins), first, last, kOverviewPixels);
}

Chart full_day_chart(std::int32_t day, const DayColumns& columns) {
  return fit_chart(day_bins_of(day, columns), day_start(day), day_start(day) + kSecondsPerDay - 1,
                   kDayPixels);
}

bool covers_part_of_day(const DaySummary& day) {
  return day.last_second - day.first_second < kPartOfDaySeconds;
}

Chart day_part_chart(const DaySummary& day, const OverviewBins& overview) {
  std::int64_t first = day_start(day.day) + day.first_second;
  std::int64_t last = day_start(day.day) + day.last_second;
  widen_to_shortest(first, last, day_start(day.day), day_start(day.day) + kSecondsPerDay - 1);
  // The overview's bins are finer while the log spans less than about two weeks.
  if (!overview.empty() && (std::int64_t{1} << overview.shift()) < kSecondsPerColumn) {
    return fit_chart(overview_bins_of(overview), first, last, kDayPixels);
  }
  // The columns are dereferenced unchecked, so the caller must pass a day that has them.
  return fit_chart(day_bins_of(day.day, *day.columns), first, last, kDayPixels);
}

}  // namespace report
