/*
 * Checks what a LogSummary holds once a whole log has gone through it: the figures of each day,
 * the lines that are not records, and the chart columns. The first three tests share one small
 * fixture log, so a change to its lines can move the expected numbers in all of them. The later
 * tests build their own logs or need none.
 */
#include "report/log_summary.hpp"

#include <gtest/gtest.h>

#include <string>

#include "report/calendar_day.hpp"
#include "report/html_text.hpp"
#include "scratch_dir.hpp"

namespace {

// Two days across midnight, with a 23-asterisk reading, another program's
// line, pauses of 149 s and 300 s and a last line cut short.
constexpr std::string_view kFixture =
    "2020-02-12 23:57:00 , 10.00\r\n"                    // 1
    "2020-02-12 23:57:01 , -4.00\r\n"                    // 2
    "2020-02-12 23:59:00 , ***********************\r\n"  // 3
    "2020-02-12 23:59:30 , 30.00\r\n"                    // 4: 149 s after line 2
    "altro programma: <b>ciao</b>\r\n"                   // 5
    "2020-02-13 00:00:10 , 5.00\r\n"                     // 6: 40 s after line 4
    "2020-02-13 00:00:11 , 7.00\r\n"                     // 7
    "2020-02-13 00:05:11 , 9.00\r\n"                     // 8: 300 s after line 7
    "2020-02-13 00:05:1";                                // 9: cut

// Holds a day's figures as formatted text, so that one comparison covers the whole row and
// readings are compared at two decimals.
struct DayRow {
  std::string date, records, mean, min, max, first, last, longest_gap;
  bool operator==(const DayRow&) const = default;
};

// GoogleTest finds this operator through the namespace of its argument and prints both rows with
// it when they differ.
std::ostream& operator<<(std::ostream& out, const DayRow& r) {
  return out << r.date << " | " << r.records << " | " << r.mean << " | " << r.min << " | " << r.max
             << " | " << r.first << " | " << r.last << " | " << r.longest_gap;
}

DayRow row_of(const report::DaySummary& d) {
  return DayRow{report::date_text(d.day),          std::to_string(d.records),
                report::reading_text(d.mean()),    report::reading_text(d.min),
                report::reading_text(d.max),       report::clock_text(d.first_second),
                report::clock_text(d.last_second), report::clock_text(d.longest_gap)};
}

TEST(LogSummary, DailyTableOfTheFixture) {
  const report::LogSummary summary = report_test::summary_of(kFixture);
  ASSERT_EQ(summary.days().size(), 2u);
  auto day = summary.days().begin();
  // The mean is (10 - 4 + 30) / 3 = 12. The asterisk line at 23:59:00 is no record and does not
  // divide the pause, which runs from 23:57:01 to 23:59:30: 149 s, or 00:02:29.
  EXPECT_EQ(row_of(day->second), (DayRow{"2020-02-12", "3", "12.00", "-4.00", "30.00", "23:57:00",
                                         "23:59:30", "00:02:29"}));
  ++day;
  EXPECT_EQ(row_of(day->second), (DayRow{"2020-02-13", "3", "7.00", "5.00", "9.00", "00:00:10",
                                         "00:05:11", "00:05:00"}));
  EXPECT_EQ(summary.records(), 6u);
}

TEST(LogSummary, ListsTheLinesThatAreNotRecordsWithTheirNumbers) {
  const report::LogSummary summary = report_test::summary_of(kFixture);
  ASSERT_EQ(summary.other_lines(), 3u);
  const auto& listed = summary.listed_other_lines();
  ASSERT_EQ(listed.size(), 3u);
  // Numbers count every line of the log from 1, records included.
  EXPECT_EQ(listed[0].number, 3u);
  EXPECT_EQ(listed[0].kind, report::LineKind::too_wide);
  EXPECT_EQ(listed[1].number, 5u);
  EXPECT_EQ(listed[1].kind, report::LineKind::unrecognized);
  EXPECT_EQ(listed[1].text, "altro programma: <b>ciao</b>");  // the CR is not part of it
  EXPECT_EQ(listed[2].number, 9u);
  EXPECT_EQ(listed[2].kind, report::LineKind::cut);
  EXPECT_EQ(listed[2].text, "2020-02-13 00:05:1");
}

TEST(LogSummary, ColumnsOfTheFixtureBreakAfterPausesOfOverAMinute) {
  const report::LogSummary summary = report_test::summary_of(kFixture);
  const report::DaySummary& first = summary.days().begin()->second;
  const report::DaySummary& second = summary.days().rbegin()->second;
  // 23:57:00 is second 86220, the start of column 958; 23:59:30 is in 959.
  EXPECT_EQ((*first.columns)[958].count, 2u);
  EXPECT_EQ((*first.columns)[958].mean(), 3.0);
  EXPECT_FALSE((*first.columns)[958].after_gap);
  // The flag sits on the column of the record that follows the pause, not on the one before it.
  EXPECT_TRUE((*first.columns)[959].after_gap);
  // 40 s across midnight is no pause; 300 s is.
  EXPECT_EQ((*second.columns)[0].count, 2u);
  EXPECT_FALSE((*second.columns)[0].after_gap);
  // 00:05:11 is second 311, and 311 / 90 rounds down to column 3.
  EXPECT_EQ((*second.columns)[3].count, 1u);
  EXPECT_TRUE((*second.columns)[3].after_gap);
  std::uint64_t binned = 0;
  for (const auto& [day, d] : summary.days())
    for (const report::ChartColumn& c : *d.columns) binned += c.count;
  // Each record lands in exactly one column, so the counts must add up to the 6 records.
  EXPECT_EQ(binned, summary.records());
}

TEST(LogSummary, AClockSetBackBreaksTheLineAndIsNoPause) {
  const report::LogSummary summary = report_test::summary_of(
      "2020-02-12 10:00:10 , 1.00\r\n2020-02-12 10:00:00 , 2.00\r\n"
      "2020-02-12 10:00:01 , 3.00\r\n");
  const report::DaySummary& d = summary.days().begin()->second;
  // The step back from 10:00:10 to 10:00:00 is not measured as a gap; the 1 s step after it is.
  EXPECT_EQ(d.longest_gap, 1);
  // The earliest time of the day, not that of the first line: 36000 comes from the second line.
  EXPECT_EQ(d.first_second, 36000);
  EXPECT_EQ(d.last_second, 36010);
  // Seconds 36010 and 36000 both fall in column 400, so the break marks a column that already held
  // a reading.
  EXPECT_TRUE((*d.columns)[report::column_of_second(36000)].after_gap);
}

TEST(LogSummary, KeepsTheFirstHundredOtherLinesAndCountsThemAll) {
  std::string log;
  for (int i = 0; i < 250; ++i) log += "rumore " + std::to_string(i) + "\r\n";
  // However long, this counts as a single line, which makes 251.
  log += std::string(5000, 'x') + "\r\n";
  const report::LogSummary summary = report_test::summary_of(log);
  EXPECT_EQ(summary.other_lines(), 251u);
  ASSERT_EQ(summary.listed_other_lines().size(), report::kListedOtherLines);
  EXPECT_EQ(summary.listed_other_lines().back().number, 100u);
  EXPECT_EQ(summary.listed_other_lines().back().text, "rumore 99");
}

TEST(ColumnOfSecond, NinetySecondsPerColumnOverTheWholeDay) {
  EXPECT_EQ(report::column_of_second(0), 0);
  EXPECT_EQ(report::column_of_second(89), 0);
  EXPECT_EQ(report::column_of_second(90), 1);
  EXPECT_EQ(report::column_of_second(43200), 480);
  // 86399 / 90 rounds down to 959, the last of 960 columns.
  EXPECT_EQ(report::column_of_second(86399), report::kColumnsPerDay - 1);
}

}  // namespace
