#pragma once
// The marks along a chart's time axis: round times at a step that suits the
// span (seconds for a few minutes, hours for a day, days, months), each
// labelled as much as that step needs ("14:26:30", "14:00", "12/02 06:00",
// "2020-02-12", "2020-02").

#include <cstdint>
#include <vector>

#include "report/chart_svg.hpp"

namespace report {

// Times are seconds on the log's one time line: day number * 86400 + the
// second of the day (local time, as the log writes it).
//
// The marks of [first, last] (inclusive, first <= last) on a chart of
// `columns` columns, column 0 starting at `first`: at most about eight.
std::vector<AxisMark> time_marks(std::int64_t first, std::int64_t last, double columns);

}  // namespace report
