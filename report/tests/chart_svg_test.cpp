#include "report/chart_svg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/calendar_day.hpp"
#include "report/day_summary.hpp"
#include "report/overview_chart.hpp"
#include "scratch_dir.hpp"

namespace {

using report_test::occurrences;

report::ChartColumn column(double reading, bool after_gap = false) {
  report::ChartColumn c;
  c.add(reading);
  c.after_gap = after_gap;
  return c;
}

TEST(ChartSvg, TheMeanLineBreaksAtEmptyColumnsAndAfterPauses) {
  // Columns: a b | (pause) c d | (empty) e: three pieces, the last a lone point.
  const std::vector<report::ChartColumn> columns = {
      column(1), column(2), column(3, true), column(4), report::ChartColumn{}, column(5)};
  std::string svg;
  report::append_chart_svg(svg, columns, {}, "prova");
  EXPECT_EQ(occurrences(svg, "<polyline"), 2u);
  EXPECT_EQ(occurrences(svg, "<circle"), 1u);
  // Low 1 at the bottom (10 + 180), high 5 at the top (10); x is 70 + column + 0.5.
  EXPECT_NE(svg.find("points=\"70.5,190 71.5,145\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("points=\"72.5,100 73.5,55\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("cx=\"75.5\" cy=\"10\""), std::string::npos) << svg;
  EXPECT_EQ(occurrences(svg, "V"), 5u);  // one band stroke per column with readings
}

TEST(OverviewChart, MergesTheReadingsIntoAtMostItsWidth) {
  // Day 100 at 00:00:00, then 365 days on at 23:59:58 and 23:59:59.
  const std::int64_t per_day = report::kColumnsPerDay;
  report::OverviewBins bins;
  bins.add(100 * per_day, 1.0, false);
  bins.add(465 * per_day + per_day - 1, 3.0, true);
  bins.add(465 * per_day + per_day - 1, 5.0, false);
  const report::OverviewChart chart = report::overview_chart(bins);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(report::kOverviewColumns));
  EXPECT_EQ(chart.columns.front().count, 1u);
  EXPECT_EQ(chart.columns.back().count, 2u);
  EXPECT_EQ(chart.columns.back().mean(), 4.0);
  EXPECT_TRUE(chart.columns.back().after_gap);
  EXPECT_EQ(chart.marks.front().label, "1970-04-11");
  EXPECT_EQ(chart.marks.back().label, "1971-04-11");

  report::OverviewBins one_day;
  one_day.add(480, 2.0, false);
  EXPECT_EQ(report::overview_chart(one_day).columns.size(),
            static_cast<std::size_t>(report::kColumnsPerDay));
}

// Dates from 0000 to 9999, going back and forth: the bins stay within their
// bound, keep every reading and the extremes, and the chart spans the dates.
TEST(OverviewChart, BinsOfAnySpanAndOrderKeepEveryReading) {
  const std::int64_t per_day = report::kColumnsPerDay;
  const std::int64_t first = report::day_number({0, 1, 1});
  const std::int64_t last = report::day_number({9999, 12, 31});
  report::OverviewBins bins;
  std::uint64_t added = 0;
  for (std::int64_t i = 0; i < 5000; ++i) {
    // Alternately from either end towards the middle, plus a column a day.
    const std::int64_t day = i % 2 == 0 ? first + i * 300 : last - (i - 1) * 300;
    bins.add(day * per_day + i % per_day, static_cast<double>(i % 7), i % 3 == 0);
    ++added;
  }
  EXPECT_LE(static_cast<std::int64_t>(bins.bins().size()), report::kOverviewBins);
  const report::OverviewChart chart = report::overview_chart(bins);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(report::kOverviewColumns));
  report::ChartColumn all;
  for (const report::ChartColumn& c : chart.columns) all.merge(c);
  EXPECT_EQ(all.count, added);
  EXPECT_EQ(all.min, 0.0);
  EXPECT_EQ(all.max, 6.0);
  EXPECT_GT(chart.columns.front().count, 0u);
  EXPECT_GT(chart.columns.back().count, 0u);
  EXPECT_EQ(chart.marks.front().label, "0000-01-01");
  EXPECT_EQ(chart.marks.back().label, "9999-12-31");
}

}  // namespace
