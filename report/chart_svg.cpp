#include "report/chart_svg.hpp"

#include <charconv>
#include <cmath>

#include "report/html_text.hpp"

namespace report {
namespace {

constexpr int kRightMargin = 20;
constexpr int kBottomMargin = 24;

struct ValueScale {
  double low = 0.0;
  double high = 1.0;
  double y(double value) const { return kChartTop + (high - value) / (high - low) * kChartHeight; }
};

ValueScale scale_of(const std::vector<ChartColumn>& columns) {
  ValueScale scale;
  bool any = false;
  for (const ChartColumn& column : columns) {
    if (column.count == 0) continue;
    if (!any || column.min < scale.low) scale.low = column.min;
    if (!any || column.max > scale.high) scale.high = column.max;
    any = true;
  }
  // A flat chart gets a range around its value, so that it draws mid-height.
  if (!any || !(scale.high > scale.low)) {
    const double half = std::fabs(scale.low) > 1.0 ? std::fabs(scale.low) / 100.0 : 1.0;
    scale.low -= half;
    scale.high += half;
  }
  return scale;
}

void append_number(std::string& out, double value) { out += axis_value_text(value); }

// The shortest text that reads back as the same double.
std::string round_trip_text(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void append_point(std::string& out, double x, double y) {
  append_coordinate(out, x);
  out += ',';
  append_coordinate(out, y);
}

double column_x(std::size_t index) { return kChartLeft + static_cast<double>(index) + 0.5; }

void append_band(std::string& out, const std::vector<ChartColumn>& columns,
                 const ValueScale& scale) {
  out += "<path class=\"banda\" d=\"";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].count == 0) continue;
    out += 'M';
    append_coordinate(out, column_x(i));
    out += ' ';
    append_coordinate(out, scale.y(columns[i].max));
    out += 'V';
    append_coordinate(out, scale.y(columns[i].min));
  }
  out += "\"/>";
}

void append_segment(std::string& out, const std::vector<ChartColumn>& columns,
                    const ValueScale& scale, std::size_t first, std::size_t end) {
  if (end - first == 1) {
    out += "<circle class=\"media\" r=\"1.5\" cx=\"";
    append_coordinate(out, column_x(first));
    out += "\" cy=\"";
    append_coordinate(out, scale.y(columns[first].mean()));
    out += "\"/>";
    return;
  }
  out += "<polyline class=\"media\" points=\"";
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) out += ' ';
    append_point(out, column_x(i), scale.y(columns[i].mean()));
  }
  out += "\"/>";
}

void append_mean_line(std::string& out, const std::vector<ChartColumn>& columns,
                      const ValueScale& scale) {
  std::size_t i = 0;
  while (i < columns.size()) {
    if (columns[i].count == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < columns.size() && columns[end].count > 0 && !columns[end].after_gap) ++end;
    append_segment(out, columns, scale, i, end);
    i = end;
  }
}

void append_axes(std::string& out, std::size_t width, const std::vector<AxisMark>& marks,
                 const ValueScale& scale) {
  const int bottom = kChartTop + kChartHeight;
  out += "<rect class=\"sfondo\" x=\"" + std::to_string(kChartLeft) + "\" y=\"" +
         std::to_string(kChartTop) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(kChartHeight) + "\"/>";
  for (const AxisMark& mark : marks) {
    const double x = kChartLeft + mark.column;
    out += "<line class=\"griglia\" x1=\"";
    append_coordinate(out, x);
    out += "\" x2=\"";
    append_coordinate(out, x);
    out += "\" y1=\"" + std::to_string(kChartTop) + "\" y2=\"" + std::to_string(bottom + 4) +
           "\"/><text class=\"asse-x\" x=\"";
    append_coordinate(out, x);
    out += "\" y=\"" + std::to_string(bottom + 17) + "\">";
    append_escaped(out, mark.label);
    out += "</text>";
  }
  const double values[3] = {scale.high, (scale.high + scale.low) / 2.0, scale.low};
  for (const double value : values) {
    out += "<text class=\"asse-y\" x=\"" + std::to_string(kChartLeft - 6) + "\" y=\"";
    append_coordinate(out, scale.y(value) + 4.0);
    out += "\">";
    append_number(out, value);
    out += "</text>";
  }
}

}  // namespace

std::string axis_value_text(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

void append_chart_svg(std::string& out, const std::vector<ChartColumn>& columns,
                      const std::vector<AxisMark>& marks, std::string_view label) {
  const ValueScale scale = scale_of(columns);
  const std::size_t width = columns.size();
  const std::size_t total_width = kChartLeft + width + kRightMargin;
  const int total_height = kChartTop + kChartHeight + kBottomMargin;
  out += "<svg class=\"grafico\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
         std::to_string(total_width) + ' ' + std::to_string(total_height) +
         "\" role=\"img\" aria-label=\"";
  append_escaped(out, label);
  out += "\" data-left=\"" + std::to_string(kChartLeft) + "\" data-top=\"" +
         std::to_string(kChartTop) + "\" data-height=\"" + std::to_string(kChartHeight) +
         "\" data-columns=\"" + std::to_string(width) + "\" data-low=\"" +
         round_trip_text(scale.low) + "\" data-high=\"" + round_trip_text(scale.high) + "\">";
  append_axes(out, width, marks, scale);
  append_band(out, columns, scale);
  append_mean_line(out, columns, scale);
  out += "</svg>";
}

}  // namespace report
