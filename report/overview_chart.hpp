#pragma once
// The chart of the whole log: its readings merged into at most
// kOverviewColumns columns over the span from the first day to the last, so
// that a year draws in as many pixels as a week.

#include <cstdint>
#include <vector>

#include "report/chart_svg.hpp"
#include "report/overview_bins.hpp"

namespace report {

constexpr int kOverviewColumns = 1200;

struct OverviewChart {
  std::vector<ChartColumn> columns;
  std::vector<AxisMark> marks;  // dates
};

// `bins` must not be empty.
OverviewChart overview_chart(const OverviewBins& bins);

// The marks of a day's chart: every three hours, "00:00" to "24:00".
std::vector<AxisMark> day_marks();

}  // namespace report
