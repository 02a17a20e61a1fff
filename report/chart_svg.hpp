#pragma once
// A chart of readings as inline SVG: one pixel column (or a few, `pitch`)
// per ChartColumn, the band from its minimum to its maximum and a line
// through the means, round value ticks, and a zero line when the readings
// cross zero. The line breaks at columns that follow a pause, so its size
// depends on the number of columns, never on the number of records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/chart_column.hpp"

namespace report {

struct AxisMark {
  double column = 0.0;  // where the mark stands, in columns from the left edge
  std::string label;
};

struct Chart {
  std::vector<ChartColumn> columns;
  std::vector<AxisMark> marks;
  double pitch = 1.0;        // pixels per column
  std::int64_t first = 0;    // where column 0 starts on the time line (time_axis.hpp)
  std::int64_t seconds = 0;  // the time the columns cover, together
};

// The geometry the SVG is drawn with; the page's tests read it back from the
// data- attributes of the <svg> element to turn points into times and
// readings.
constexpr int kChartLeft = 70;
constexpr int kChartTop = 10;
constexpr int kChartHeight = 180;

// `css_class` is added to the <svg>'s class ("" for none).
void append_chart_svg(std::string& out, const Chart& chart, std::string_view label,
                      std::string_view css_class = "");

}  // namespace report
