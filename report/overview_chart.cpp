/*
 * Squeezes the log's bins into a chart of whole days: the span is rounded out to day borders, each
 * non-empty bin is merged into one target column, and the dates are then placed on the same scale.
 * Day charts get fixed three-hour marks instead.
 */
#include "report/overview_chart.hpp"

#include <algorithm>

#include "report/day_summary.hpp"
#include "report/html_text.hpp"

namespace report {
namespace {

// Rounds down, where plain division would round toward zero: with 960 columns a day, column -1
// gives (-1 - 959) / 960 = -1, not day 0.
std::int64_t day_of_column(std::int64_t column) {
  return (column >= 0 ? column : column - (kColumnsPerDay - 1)) / kColumnsPerDay;
}

}  // namespace

OverviewChart overview_chart(const OverviewBins& bins) {
  const std::int64_t first_day = day_of_column(bins.first_column());
  const std::int64_t span_days = day_of_column(bins.last_column()) - first_day + 1;
  const std::int64_t first_column = first_day * kColumnsPerDay;
  const std::int64_t fine_columns = span_days * kColumnsPerDay;
  // One day keeps its 960 columns; two days would need 1920 and are squeezed into 1200.
  const std::int64_t width = std::min<std::int64_t>(kOverviewColumns, fine_columns);

  OverviewChart chart;
  chart.columns.resize(static_cast<std::size_t>(width));
  for (std::size_t i = 0; i < bins.bins().size(); ++i) {
    const ChartColumn& bin = bins.bins()[i];
    if (bin.count == 0) continue;
    // A bin goes where its first column goes; that of a bin with the first
    // records may lie before the span.
    const std::int64_t start =
        std::max(first_column, (bins.first_bin() + static_cast<std::int64_t>(i)) << bins.shift());
    const std::int64_t target = (start - first_column) * width / fine_columns;
    chart.columns[static_cast<std::size_t>(target)].merge(bin);
  }

  // About six dates along the axis, each at the start of its day.
  const std::int64_t marks = std::min<std::int64_t>(span_days, 6);
  for (std::int64_t m = 0; m < marks; ++m) {
    // The first and last day both get a mark: ten days give offsets 0, 1, 3, 5, 7, 9. A single
    // mark would divide by zero.
    const std::int64_t day_offset = marks == 1 ? 0 : m * (span_days - 1) / (marks - 1);
    AxisMark mark;
    mark.column = static_cast<double>(day_offset * kColumnsPerDay) * static_cast<double>(width) /
                  static_cast<double>(fine_columns);
    mark.label = date_text(static_cast<std::int32_t>(first_day + day_offset));
    chart.marks.push_back(mark);
  }
  return chart;
}

std::vector<AxisMark> day_marks() {
  std::vector<AxisMark> marks;
  for (int hour = 0; hour <= 24; hour += 3) {
    marks.push_back(AxisMark{static_cast<double>(hour * 3600 / kSecondsPerColumn),
                             clock_text(hour * 3600).substr(0, 5)});
  }
  return marks;
}

}  // namespace report
