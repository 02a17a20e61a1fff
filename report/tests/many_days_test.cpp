// Logs of many more days than the page shows one by one: memory and page
// stay bounded, the figures of the days shown stay exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "report/calendar_day.hpp"
#include "report/html_page.hpp"
#include "report/html_text.hpp"
#include "report/log_summary.hpp"
#include "scratch_dir.hpp"

namespace {

using report_test::occurrences;

struct Expected {
  std::uint64_t records = 0;
  double min = 0.0, max = 0.0;
  std::int32_t first = 0, last = 0;
};

// `days` consecutive dates from 1990-01-01, each with two records, met in two
// passes in two scrambled orders (so that a day comes back long after the
// table has dropped it), with a line of another program now and then.
struct ManyDays {
  std::string log;
  std::map<std::int32_t, Expected> expected;
  std::uint64_t records = 0;
  std::uint64_t other_lines = 0;

  explicit ManyDays(int days) {
    const std::int32_t base = report::day_number({1990, 1, 1});
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < days; ++i) {
        // Both steps are primes dividing none of the counts of days used
        // here, so each pass meets every date once.
        const long long step = pass == 0 ? 7919 : 104729;
        const int k = static_cast<int>((i * step + pass * 13) % days);
        const std::int32_t second = (k * 37 + pass * 50000) % report::kSecondsPerDay;
        const double reading = (k % 200) - 100 + pass * 0.5;
        add(base + k, second, reading);
        if (i % 97 == 0) {
          log += "rumore <" + std::to_string(i) + ">\r\n";
          ++other_lines;
        }
      }
    }
  }

  void add(std::int32_t day, std::int32_t second, double reading) {
    log += report::date_text(day) + ' ' + report::clock_text(second) + " , " +
           report::reading_text(reading) + "\r\n";
    Expected& e = expected[day];
    if (e.records == 0 || reading < e.min) e.min = reading;
    if (e.records == 0 || reading > e.max) e.max = reading;
    if (e.records == 0 || second < e.first) e.first = second;
    if (e.records == 0 || second > e.last) e.last = second;
    ++e.records;
    ++records;
  }
};

TEST(ManyDays, TheTableAndTheChartsKeepTheLastDaysByDateWithAllTheirRecords) {
  const ManyDays log(20000);
  const report::LogSummary summary = report_test::summary_of(log.log);
  EXPECT_EQ(summary.records(), log.records);
  EXPECT_EQ(summary.all_days(), 20000u);
  EXPECT_EQ(summary.other_lines(), log.other_lines);
  ASSERT_EQ(summary.days().size(), report::kTableDays);
  ASSERT_EQ(summary.charted_days(), report::kChartDays);

  // The table: exactly the last kTableDays dates, each with both its records.
  auto want = std::prev(log.expected.end(), static_cast<std::ptrdiff_t>(report::kTableDays));
  std::uint64_t in_table = 0;
  std::size_t index = 0;
  for (const auto& [day, d] : summary.days()) {
    ASSERT_EQ(day, want->first) << index;
    const Expected& e = want->second;
    EXPECT_EQ(d.records, e.records) << report::date_text(day);
    EXPECT_EQ(d.min, e.min) << report::date_text(day);
    EXPECT_EQ(d.max, e.max) << report::date_text(day);
    EXPECT_EQ(d.first_second, e.first) << report::date_text(day);
    EXPECT_EQ(d.last_second, e.last) << report::date_text(day);
    // The last kChartDays of them have their chart, holding every record.
    const bool charted = index >= report::kTableDays - report::kChartDays;
    ASSERT_EQ(d.columns != nullptr, charted) << report::date_text(day);
    if (charted) {
      std::uint64_t binned = 0;
      for (const report::ChartColumn& c : *d.columns) binned += c.count;
      EXPECT_EQ(binned, e.records) << report::date_text(day);
    }
    in_table += e.records;
    ++want;
    ++index;
  }
  EXPECT_EQ(summary.earlier_records(), log.records - in_table);

  // The overview holds every record of every day.
  std::uint64_t overview = 0;
  for (const report::ChartColumn& c : summary.overview().bins()) overview += c.count;
  EXPECT_EQ(overview, log.records);
}

TEST(ManyDays, ThePageStopsGrowingWithTheNumberOfDays) {
  const report::LogSummary few = report_test::summary_of(ManyDays(5000).log);
  const report::LogSummary many = report_test::summary_of(ManyDays(40000).log);
  const std::string few_page = report::page_html(few, {"air-voltage.log", 0, {}});
  const std::string page = report::page_html(many, {"air-voltage.log", 0, {}});
  // Eight times the days, both beyond the table's and with more than the
  // listed other lines: the page grows only by the digits of its counts.
  EXPECT_LT(page.size(), few_page.size() + 4096) << few_page.size() << " " << page.size();

  EXPECT_EQ(occurrences(page, "<section class=\"giorno\""), report::kChartDays);
  EXPECT_EQ(occurrences(page, "<a href=\"#g-"), report::kChartDays);
  // Each charted day has its whole day's chart (and here, as its two records
  // leave most of it empty, the chart of their part too).
  EXPECT_EQ(occurrences(page, "<svg class=\"grafico intero\""), report::kChartDays);
  EXPECT_NE(page.find("Giorni: 40.000 "), std::string::npos);
  EXPECT_NE(page.find("La tabella elenca gli ultimi 3.660 giorni per data; i 36.340 giorni "
                      "precedenti (72.680 registrazioni) sono solo nei totali e nel grafico di "
                      "tutto il log."),
            std::string::npos);
  EXPECT_NE(page.find("Hanno un grafico proprio gli ultimi 400 giorni per data; gli altri 39.600 "
                      "sono solo nella tabella o nel grafico di tutto il log."),
            std::string::npos);
  // The table's last row is the last date, the chart shown without a choice its own.
  const std::string last = report::date_text(report::day_number({1990, 1, 1}) + 39999);
  EXPECT_NE(
      page.find("<section class=\"giorno\" id=\"g-" + last + "\"><h3>Giorno " + last + "</h3>"),
      std::string::npos);
  EXPECT_EQ(page.rfind("<section class=\"giorno\""),
            page.find("<section class=\"giorno\" id=\"g-" + last + "\""));
}

}  // namespace
