#include "report/chart_svg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/calendar_day.hpp"
#include "report/day_summary.hpp"
#include "report/fitted_chart.hpp"
#include "report/time_axis.hpp"
#include "report/value_axis.hpp"
#include "scratch_dir.hpp"

namespace {

using report_test::occurrences;

report::ChartColumn column(double reading, bool after_gap = false) {
  report::ChartColumn c;
  c.add(reading);
  c.after_gap = after_gap;
  return c;
}

report::Chart chart_of(std::vector<report::ChartColumn> columns, double pitch = 1.0) {
  report::Chart chart;
  chart.columns = std::move(columns);
  chart.pitch = pitch;
  chart.seconds = static_cast<std::int64_t>(chart.columns.size());
  return chart;
}

TEST(ChartSvg, TheMeanLineBreaksAfterPausesOnlyAndStepsOverEmptyColumns) {
  // Columns: a b | (pause) c d (empty) e | (pause) f: three pieces, the
  // last a lone point.
  const std::vector<report::ChartColumn> columns = {
      column(1), column(2),      column(3, true), column(4), report::ChartColumn{},
      column(5), column(2, true)};
  std::string svg;
  report::append_chart_svg(svg, chart_of(columns), "prova");
  EXPECT_EQ(occurrences(svg, "<polyline"), 2u);
  EXPECT_EQ(occurrences(svg, "<circle"), 1u);
  // Ticks 1 to 5: low 1 at the bottom (10 + 180), high 5 at the top (10);
  // x is 70 + column + 0.5.
  EXPECT_NE(svg.find("points=\"70.5,190 71.5,145\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("points=\"72.5,100 73.5,55 75.5,10\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("cx=\"76.5\" cy=\"145\""), std::string::npos) << svg;
  EXPECT_EQ(occurrences(svg, "V"), 6u);  // one band stroke per column with readings
  EXPECT_EQ(occurrences(svg, "class=\"zero\""), 0u);

  // Wider columns: the points at their middles, the band as wide.
  std::string wide;
  report::append_chart_svg(wide, chart_of({column(1), column(3)}, 4.0), "prova");
  EXPECT_NE(wide.find("points=\"72,190 76,10\""), std::string::npos) << wide;
  EXPECT_NE(wide.find("class=\"banda\" stroke-width=\"4\""), std::string::npos) << wide;
}

TEST(ChartSvg, RoundValueTicksAndAZeroLineWhenTheReadingsCrossZero) {
  std::string svg;
  report::append_chart_svg(svg, chart_of({column(-3), column(78)}), "prova");
  for (const char* tick : {">-20<", ">0<", ">20<", ">40<", ">60<", ">80<"}) {
    EXPECT_NE(svg.find(tick), std::string::npos) << tick << svg;
  }
  EXPECT_EQ(svg.find(">78<"), std::string::npos);
  EXPECT_EQ(occurrences(svg, "class=\"zero\""), 1u);
  // 0 is a fifth of the way up from -20 to 80.
  EXPECT_NE(svg.find("class=\"zero\" x1=\"70\" x2=\"72\" y1=\"154\" y2=\"154\""), std::string::npos)
      << svg;
}

TEST(ValueAxis, TicksAreRoundStepsAroundTheReadings) {
  const struct {
    double min, max;
    double low, high, step;
    std::vector<std::string> labels;
  } cases[] = {
      {2, 78, 0, 80, 20, {"0", "20", "40", "60", "80"}},
      {-3, 78, -20, 80, 20, {"-20", "0", "20", "40", "60", "80"}},
      {41.5, 42.25, 41.4, 42.4, 0.2, {"41.4", "41.6", "41.8", "42.0", "42.2", "42.4"}},
      {42, 42, 41, 43, 0.5, {"41.0", "41.5", "42.0", "42.5", "43.0"}},  // flat
      {-1200, -1000, -1200, -1000, 50, {"-1200", "-1150", "-1100", "-1050", "-1000"}},
      {0, 1e20, 0, 1e20, 2e19, {"0", "2e+19", "4e+19", "6e+19", "8e+19", "1e+20"}},
  };
  for (const auto& c : cases) {
    const report::ValueAxis axis = report::value_axis(c.min, c.max);
    EXPECT_DOUBLE_EQ(axis.low, c.low) << c.min << " " << c.max;
    EXPECT_DOUBLE_EQ(axis.high, c.high) << c.min << " " << c.max;
    EXPECT_DOUBLE_EQ(axis.step, c.step) << c.min << " " << c.max;
    std::vector<std::string> labels;
    for (const double tick : axis.ticks) labels.push_back(report::tick_text(tick, axis.step));
    EXPECT_EQ(labels, c.labels) << c.min << " " << c.max;
  }
  // Too close together for a double to step between: the plain range, no endless loop.
  const report::ValueAxis tight = report::value_axis(1e20, 1e20 + 16384);
  EXPECT_LE(tight.ticks.size(), 8u);
}

std::int64_t at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return static_cast<std::int64_t>(report::day_number({year, month, day})) * 86400 +
         (hour * 60 + minute) * 60 + second;
}

TEST(TimeAxis, MarksAtAStepThatSuitsTheSpan) {
  const struct {
    std::int64_t first, last;
    std::vector<std::string> labels;
  } cases[] = {
      // Three minutes: every 30 s.
      {at(2020, 2, 12, 14, 26, 6),
       at(2020, 2, 12, 14, 29, 5),
       {"14:26:30", "14:27:00", "14:27:30", "14:28:00", "14:28:30", "14:29:00"}},
      // An afternoon: every hour.
      {at(2020, 2, 12, 13, 10),
       at(2020, 2, 12, 19, 50),
       {"14:00", "15:00", "16:00", "17:00", "18:00", "19:00"}},
      // A whole day: every three hours.
      {at(2020, 2, 12),
       at(2020, 2, 12, 23, 59, 59),
       {"00:00", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00"}},
      // Four days: every twelve hours, with the date.
      {at(2020, 2, 12, 8),
       at(2020, 2, 15, 20),
       {"12/02 12:00", "13/02 00:00", "13/02 12:00", "14/02 00:00", "14/02 12:00", "15/02 00:00",
        "15/02 12:00"}},
      // Six weeks: every week, on Mondays.
      {at(2020, 2, 1),
       at(2020, 3, 13),
       {"2020-02-03", "2020-02-10", "2020-02-17", "2020-02-24", "2020-03-02", "2020-03-09"}},
      // A year and a half: every three months.
      {at(2020, 2, 12),
       at(2021, 7, 1),
       {"2020-04", "2020-07", "2020-10", "2021-01", "2021-04", "2021-07"}},
  };
  for (const auto& c : cases) {
    const std::vector<report::AxisMark> marks = report::time_marks(c.first, c.last, 1200);
    std::vector<std::string> labels;
    for (const report::AxisMark& mark : marks) {
      labels.push_back(mark.label);
      EXPECT_GE(mark.column, 0.0);
      EXPECT_LE(mark.column, 1200.0);
    }
    EXPECT_EQ(labels, c.labels);
  }
  // Each mark where its time falls.
  const std::vector<report::AxisMark> day =
      report::time_marks(at(2020, 2, 12), at(2020, 2, 12, 23, 59, 59), 960);
  EXPECT_DOUBLE_EQ(day[1].column, 120.0);  // 03:00 is an eighth of the day
}

report::OverviewBins bins_with(std::initializer_list<std::pair<std::int64_t, double>> readings) {
  report::OverviewBins bins;
  for (const auto& [time, reading] : readings) bins.add(time, reading, false);
  return bins;
}

TEST(FittedChart, TheWholeLogSpansItsFirstToItsLastRecord) {
  // Three minutes: one column per second, 1200 pixels wide in all.
  report::OverviewBins minutes;
  for (std::int64_t s = 0; s < 180; ++s) minutes.add(at(2020, 2, 12, 14, 26, 6) + s, 42.0, false);
  const report::Chart short_log = report::overview_chart(minutes);
  EXPECT_EQ(short_log.columns.size(), 180u);
  EXPECT_DOUBLE_EQ(short_log.pitch, 1200.0 / 180.0);
  EXPECT_EQ(short_log.first, at(2020, 2, 12, 14, 26, 6));
  EXPECT_EQ(short_log.seconds, 180);
  for (const report::ChartColumn& c : short_log.columns) EXPECT_EQ(c.count, 1u);

  // A year apart: 1200 columns, the first and the last with their records.
  const report::OverviewBins year = bins_with({{at(1970, 4, 11), 1.0},
                                               {at(1971, 4, 11, 23, 59, 58), 3.0},
                                               {at(1971, 4, 11, 23, 59, 59), 5.0}});
  const report::Chart chart = report::overview_chart(year);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(report::kOverviewPixels));
  EXPECT_EQ(chart.columns.front().count, 1u);
  EXPECT_EQ(chart.columns.back().count, 2u);
  EXPECT_EQ(chart.columns.back().mean(), 4.0);
  EXPECT_EQ(chart.marks.front().label, "1970-05");

  // A single record: a point in a minute, not a bar across the chart.
  const report::Chart one = report::overview_chart(bins_with({{at(2020, 2, 12, 0, 0, 10), 7.0}}));
  EXPECT_EQ(one.seconds, 60);
  EXPECT_EQ(one.first, at(2020, 2, 12, 0, 0, 10) - 29);
  std::string svg;
  report::append_chart_svg(svg, one, "prova");
  EXPECT_EQ(occurrences(svg, "<circle"), 1u);
}

TEST(FittedChart, APartOfADayFromTheFinerBins) {
  report::DaySummary day;
  day.day = report::day_number({2020, 2, 12});
  day.columns = std::make_unique<report::DayColumns>();
  report::OverviewBins overview;
  // 14:26:06 to 14:29:05, a 2-minute pause in the middle.
  for (std::int32_t s = 14 * 3600 + 26 * 60 + 6; s < 14 * 3600 + 29 * 60 + 6; ++s) {
    if (s >= 14 * 3600 + 27 * 60 && s < 14 * 3600 + 29 * 60) continue;
    const bool after_gap = s == 14 * 3600 + 29 * 60;
    day.add(s, 1.0, after_gap);
    overview.add(static_cast<std::int64_t>(day.day) * 86400 + s, 1.0, after_gap);
  }
  EXPECT_TRUE(report::covers_part_of_day(day));
  const report::Chart part = report::day_part_chart(day, overview);
  EXPECT_EQ(part.seconds, 180);  // single seconds: the overview's bins
  std::string svg;
  report::append_chart_svg(svg, part, "prova");
  EXPECT_EQ(occurrences(svg, "<polyline"), 2u);  // the pause breaks the line
  EXPECT_EQ(report::full_day_chart(day.day, *day.columns).columns.size(), 960u);

  // One record at the very start of the day: its minute stays within the day.
  report::DaySummary early;
  early.day = day.day;
  early.columns = std::make_unique<report::DayColumns>();
  early.add(5, 1.0, false);
  const report::Chart start = report::day_part_chart(early, report::OverviewBins{});
  EXPECT_EQ(start.first, static_cast<std::int64_t>(day.day) * 86400);
  EXPECT_EQ(start.seconds, 90);  // the day's one column of 90 s
}

// Dates from 0000 to 9999, going back and forth: the bins stay within their
// bound, keep every reading and the extremes, and the chart spans the dates.
TEST(FittedChart, BinsOfAnySpanAndOrderKeepEveryReading) {
  const std::int64_t first = at(0, 1, 1);
  const std::int64_t last = at(9999, 12, 31);
  report::OverviewBins bins;
  std::uint64_t added = 0;
  for (std::int64_t i = 0; i < 5000; ++i) {
    // Alternately from either end towards the middle, plus a second a day.
    const std::int64_t time =
        i % 2 == 0 ? first + i * 300 * 86400 + i : last - (i - 1) * 300 * 86400 + i;
    bins.add(time, static_cast<double>(i % 7), i % 3 == 0);
    ++added;
  }
  EXPECT_LE(static_cast<std::int64_t>(bins.bins().size()), report::kOverviewBins);
  const report::Chart chart = report::overview_chart(bins);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(report::kOverviewPixels));
  report::ChartColumn all;
  for (const report::ChartColumn& c : chart.columns) all.merge(c);
  EXPECT_EQ(all.count, added);
  EXPECT_EQ(all.min, 0.0);
  EXPECT_EQ(all.max, 6.0);
  EXPECT_GT(chart.columns.front().count, 0u);
  EXPECT_GT(chart.columns.back().count, 0u);
  EXPECT_LE(chart.marks.size(), 9u);
}

}  // namespace
