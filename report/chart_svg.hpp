#pragma once
// A chart of readings as inline SVG: one pixel column per ChartColumn, the
// band from its minimum to its maximum and a line through the means. The
// line breaks at empty columns and at columns that follow a pause, so its
// size depends on the number of columns, never on the number of records.

#include <string>
#include <string_view>
#include <vector>

#include "report/chart_column.hpp"

namespace report {

struct AxisMark {
  double column = 0.0;  // where the mark stands, in columns from the left edge
  std::string label;
};

// The geometry the SVG is drawn with; the page's tests read it back from the
// data- attributes of the <svg> element to turn points into readings.
constexpr int kChartLeft = 70;
constexpr int kChartTop = 10;
constexpr int kChartHeight = 180;

void append_chart_svg(std::string& out, const std::vector<ChartColumn>& columns,
                      const std::vector<AxisMark>& marks, std::string_view label);

// Short label of a value on the chart's axis ("42", "-5.5", "1e+20").
std::string axis_value_text(double value);

}  // namespace report
