#include "report/chart_svg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/overview_chart.hpp"

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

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

TEST(OverviewChart, MergesTheDaysColumnsIntoAtMostItsWidth) {
  std::map<std::int32_t, report::DaySummary> days;
  days[100].day = 100;
  days[100].add(0, 1.0, false);
  days[465].day = 465;  // 365 days on
  days[465].add(86399, 3.0, true);
  days[465].add(86398, 5.0, false);
  const report::OverviewChart chart = report::overview_chart(days);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(report::kOverviewColumns));
  EXPECT_EQ(chart.columns.front().count, 1u);
  EXPECT_EQ(chart.columns.back().count, 2u);
  EXPECT_EQ(chart.columns.back().mean(), 4.0);
  EXPECT_TRUE(chart.columns.back().after_gap);
  EXPECT_EQ(chart.marks.front().label, "1970-04-11");
  EXPECT_EQ(chart.marks.back().label, "1971-04-11");

  std::map<std::int32_t, report::DaySummary> one_day;
  one_day[0].add(43200, 2.0, false);
  EXPECT_EQ(report::overview_chart(one_day).columns.size(),
            static_cast<std::size_t>(report::kColumnsPerDay));
}

}  // namespace
