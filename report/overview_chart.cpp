#include "report/overview_chart.hpp"

#include <algorithm>

#include "report/html_text.hpp"

namespace report {

OverviewChart overview_chart(const std::map<std::int32_t, DaySummary>& days) {
  const std::int32_t first_day = days.begin()->first;
  const std::int64_t span_days = static_cast<std::int64_t>(days.rbegin()->first) - first_day + 1;
  const std::int64_t fine_columns = span_days * kColumnsPerDay;
  const std::int64_t width = std::min<std::int64_t>(kOverviewColumns, fine_columns);

  OverviewChart chart;
  chart.columns.resize(static_cast<std::size_t>(width));
  for (const auto& [day, summary] : days) {
    const std::int64_t day_start = (static_cast<std::int64_t>(day) - first_day) * kColumnsPerDay;
    for (int c = 0; c < kColumnsPerDay; ++c) {
      const std::int64_t target = (day_start + c) * width / fine_columns;
      chart.columns[static_cast<std::size_t>(target)].merge(summary.columns[c]);
    }
  }

  // About six dates along the axis, each at the start of its day.
  const std::int64_t marks = std::min<std::int64_t>(span_days, 6);
  for (std::int64_t m = 0; m < marks; ++m) {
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
