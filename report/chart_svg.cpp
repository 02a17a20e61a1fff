/*
 * Writes a chart as one SVG element appended to the caller's string. The value scale comes first,
 * from the lowest and highest readings of the columns, and with the column pitch it places
 * everything drawn after it. Axes, min-to-max bands and the mean line are then painted in that
 * order, each over the one before. The opening tag also carries the geometry and the scale as data
 * attributes, so that a position in the drawing can be turned back into a time and a value.
 */
#include "report/chart_svg.hpp"

#include <charconv>

#include "report/calendar_day.hpp"
#include "report/html_text.hpp"
#include "report/value_axis.hpp"
#include "values/nearest_whole.hpp"

namespace report {
namespace {

constexpr int kRightMargin = 20;
constexpr int kBottomMargin = 24;

struct ValueScale {
  ValueAxis axis;
  // SVG's y grows downwards, so axis.high falls on kChartTop and axis.low on the bottom edge. The
  // division needs the two to differ.
  double y(double value) const {
    return kChartTop + (axis.high - value) / (axis.high - axis.low) * kChartHeight;
  }
};

ValueScale scale_of(const std::vector<ChartColumn>& columns) {
  double low = 0.0;
  double high = 0.0;
  bool any = false;
  for (const ChartColumn& column : columns) {
    // An empty column still holds min and max of 0, which would drag the scale to zero. Readings
    // of 18 to 21 must give 18 and 21, not 0 and 21.
    if (column.count == 0) continue;
    if (!any || column.min < low) low = column.min;
    if (!any || column.max > high) high = column.max;
    any = true;
  }
  return ValueScale{value_axis(low, high)};
}

// The shortest text that reads back as the same double.
std::string round_trip_text(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and its error code is not looked at.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string time_text(std::int64_t time) {
  // Times before day 0 work too: -1 is second 86399 of day -1, 1969-12-31.
  return date_text(day_of_time(time)) + ' ' + clock_text(second_of_day(time));
}

void append_point(std::string& out, double x, double y) {
  append_coordinate(out, x);
  out += ',';
  append_coordinate(out, y);
}

struct Layout {
  double pitch = 1.0;
  double x(std::size_t index) const {
    // The half step puts a point in the middle of its column: at a pitch of 4, column 2 covers 8
    // to 12 and is drawn at 10 from the left edge.
    return kChartLeft + (static_cast<double>(index) + 0.5) * pitch;
  }
};

void append_band(std::string& out, const std::vector<ChartColumn>& columns, const ValueScale& scale,
                 const Layout& layout) {
  out += "<path class=\"banda\"";
  // A stroke as wide as the pitch makes the bands of neighbouring columns touch; up to a pitch of
  // 1 no width is written here.
  if (layout.pitch > 1.0) {
    out += " stroke-width=\"";
    append_coordinate(out, layout.pitch);
    out += '"';
  }
  out += " d=\"";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].count == 0) continue;
    // One path holds all the bands, each a move to the column's highest reading and a vertical
    // line down to its lowest.
    out += 'M';
    append_coordinate(out, layout.x(i));
    out += ' ';
    append_coordinate(out, scale.y(columns[i].max));
    out += 'V';
    append_coordinate(out, scale.y(columns[i].min));
  }
  out += "\"/>";
}

// Draws the columns from first up to, not including, end. Column first must have readings: the
// single-point case takes its mean, which divides by the count, and the separators below rely on
// its point being written.
void append_segment(std::string& out, const std::vector<ChartColumn>& columns,
                    const ValueScale& scale, const Layout& layout, std::size_t first,
                    std::size_t end) {
  std::size_t points = 0;
  for (std::size_t i = first; i < end; ++i) points += columns[i].count > 0;
  // A polyline of one point draws nothing, so a lone column becomes a dot.
  if (points == 1) {
    out += "<circle class=\"media\" r=\"1.5\" cx=\"";
    append_coordinate(out, layout.x(first));
    out += "\" cy=\"";
    append_coordinate(out, scale.y(columns[first].mean()));
    out += "\"/>";
    return;
  }
  out += "<polyline class=\"media\" points=\"";
  for (std::size_t i = first; i < end; ++i) {
    if (columns[i].count == 0) continue;
    if (i > first) out += ' ';
    append_point(out, layout.x(i), scale.y(columns[i].mean()));
  }
  out += "\"/>";
}

// A piece of line runs from a column with readings to the last one before
// the next pause; columns without readings inside it (narrower than the
// pause that would break the line) are stepped over.
void append_mean_line(std::string& out, const std::vector<ChartColumn>& columns,
                      const ValueScale& scale, const Layout& layout) {
  std::size_t i = 0;
  while (i < columns.size() && columns[i].count == 0) ++i;
  while (i < columns.size()) {
    std::size_t end = i + 1;
    std::size_t last = i;
    // Starting past i means that the piece's own after_gap does not stop it, and that each round
    // moves on. With counts 0, 2, 0, 3, 1 and after_gap on column 4, the pieces are columns 1 to 3
    // and column 4 alone.
    while (end < columns.size() && !(columns[end].count > 0 && columns[end].after_gap)) {
      if (columns[end].count > 0) last = end;
      ++end;
    }
    append_segment(out, columns, scale, layout, i, last + 1);
    i = end;
  }
}

void append_axes(std::string& out, double width, const std::vector<AxisMark>& marks,
                 const ValueScale& scale, const Layout& layout) {
  const int bottom = kChartTop + kChartHeight;
  out += "<rect class=\"sfondo\" x=\"" + std::to_string(kChartLeft) + "\" y=\"" +
         std::to_string(kChartTop) + "\" width=\"";
  append_coordinate(out, width);
  out += "\" height=\"" + std::to_string(kChartHeight) + "\"/>";
  for (const AxisMark& mark : marks) {
    // Marks stand on the left edge of their column, without the half step that the points have.
    const double x = kChartLeft + mark.column * layout.pitch;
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
  const ValueAxis& axis = scale.axis;
  for (const double value : axis.ticks) {
    out += "<line class=\"griglia\" x1=\"" + std::to_string(kChartLeft - 3) + "\" x2=\"";
    append_coordinate(out, kChartLeft + width);
    out += "\" y1=\"";
    append_coordinate(out, scale.y(value));
    out += "\" y2=\"";
    append_coordinate(out, scale.y(value));
    out += "\"/><text class=\"asse-y\" x=\"" + std::to_string(kChartLeft - 6) + "\" y=\"";
    // A text's y is its baseline: 4 lower brings the figures about level with their line.
    append_coordinate(out, scale.y(value) + 4.0);
    out += "\">" + italian_number(tick_text(value, axis.step)) + "</text>";
  }
  // Drawn only when zero lies strictly inside the scale; at either end it would fall on the edge
  // of the background.
  if (axis.low < 0.0 && axis.high > 0.0) {
    out += "<line class=\"zero\" x1=\"" + std::to_string(kChartLeft) + "\" x2=\"";
    append_coordinate(out, kChartLeft + width);
    out += "\" y1=\"";
    append_coordinate(out, scale.y(0.0));
    out += "\" y2=\"";
    append_coordinate(out, scale.y(0.0));
    out += "\"/>";
  }
}

}  // namespace

void append_chart_svg(std::string& out, const Chart& chart, std::string_view label,
                      std::string_view css_class) {
  const ValueScale scale = scale_of(chart.columns);
  const Layout layout{chart.pitch};
  const double width = static_cast<double>(chart.columns.size()) * chart.pitch;
  const int total_width = kChartLeft + static_cast<int>(values::nearest_long(width)) + kRightMargin;
  const int total_height = kChartTop + kChartHeight + kBottomMargin;
  out += "<svg class=\"grafico";
  if (!css_class.empty()) {
    out += ' ';
    out += css_class;
  }
  out += "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(total_width) +
         ' ' + std::to_string(total_height) + "\" role=\"img\" aria-label=\"";
  append_escaped(out, label);
  // Pitch, low and high are written in round-trip form, so that a reader of these attributes
  // computes with the same doubles as the drawing.
  out += "\" data-left=\"" + std::to_string(kChartLeft) + "\" data-top=\"" +
         std::to_string(kChartTop) + "\" data-height=\"" + std::to_string(kChartHeight) +
         "\" data-columns=\"" + std::to_string(chart.columns.size()) + "\" data-pitch=\"" +
         round_trip_text(chart.pitch) + "\" data-first=\"" + time_text(chart.first) +
         "\" data-seconds=\"" + std::to_string(chart.seconds) + "\" data-low=\"" +
         round_trip_text(scale.axis.low) + "\" data-high=\"" + round_trip_text(scale.axis.high) +
         "\">";
  append_axes(out, width, chart.marks, scale, layout);
  append_band(out, chart.columns, scale, layout);
  append_mean_line(out, chart.columns, scale, layout);
  out += "</svg>";
}

}  // namespace report
