#pragma once
// Everything the report shows, gathered line by line in memory that does not
// grow with the log, whatever its length, the number of its days or their
// order:
// - the daily table keeps the last kTableDays days by date, 100 bytes or so
//   each; a record of an earlier day counts in the totals and the overview
//   only;
// - of these, the last kChartDays days by date also keep the 960 columns of
//   their own chart (30 KiB each, 12 MiB at most, and about as many bytes
//   of page);
// - the overview chart has its own fixed bins (overview_bins.hpp), the
//   count of days a bit per calendar day (seen_days.hpp);
// - the lines that are not records are all counted, the first ones kept.
// Once the table (or the charts) is full, the date below which a day does
// not get in only rises, so a day that is in holds all its records even
// when its dates come out of order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/calendar_day.hpp"
#include "report/day_summary.hpp"
#include "report/log_line.hpp"
#include "report/overview_bins.hpp"
#include "report/seen_days.hpp"

namespace report {

constexpr std::size_t kTableDays = 3660;  // ten years and more: 1 MiB of page at most
constexpr std::size_t kChartDays = 400;   // a year and more of day charts
static_assert(kChartDays < kTableDays);   // the table never drops a charted day

// How many lines that are not records the report lists, and how much of each.
constexpr std::size_t kListedOtherLines = 100;
constexpr std::size_t kListedLineBytes = 160;

struct OtherLine {
  std::uint64_t number = 0;  // 1 for the file's first line
  LineKind kind = LineKind::unrecognized;
  std::string text;        // at most kListedLineBytes bytes of the line
  bool shortened = false;  // the line was longer than text
};

class LogSummary {
 public:
  void add_record(const Record& record);
  // `shortened`: the caller already cut text from a longer line.
  void add_other_line(std::uint64_t number, LineKind kind, std::string_view text, bool shortened);

  // The days of the table, the last ones by date; those with columns have a chart.
  const std::map<std::int32_t, DaySummary>& days() const { return days_; }
  std::size_t charted_days() const { return charted_; }
  // Every day with a record, in the table or not.
  std::uint64_t all_days() const { return seen_.count(); }
  std::uint64_t records() const { return records_; }
  // The records of the days before the table's.
  std::uint64_t earlier_records() const;
  const OverviewBins& overview() const { return overview_; }
  std::uint64_t other_lines() const { return other_lines_; }
  const std::vector<OtherLine>& listed_other_lines() const { return listed_; }
  // The first and the last record in the order of the log; valid when
  // records() > 0.
  const Record& first_record() const { return first_record_; }
  const Record& last_record() const { return last_record_; }

 private:
  // The table's summary of `day`, taken in if it belongs there; null when
  // the day is earlier than the table's.
  DaySummary* enter_day(std::int32_t day);
  void give_chart(DaySummary& summary);

  std::map<std::int32_t, DaySummary> days_;
  std::size_t charted_ = 0;
  // The earliest day with a chart, valid when charted_ == kChartDays.
  std::int32_t first_charted_ = 0;
  // The day of the last record and its summary, looked up once per change of day.
  std::int32_t current_day_ = 0;
  DaySummary* current_ = nullptr;
  std::int64_t previous_time_ = 0;
  std::uint64_t records_ = 0;
  Record first_record_;
  Record last_record_;
  SeenDays seen_;
  OverviewBins overview_;
  std::uint64_t other_lines_ = 0;
  std::vector<OtherLine> listed_;
};

// Inline: it runs once per record, in the loop of the log's reader.
inline void LogSummary::add_record(const Record& record) {
  if (records_ == 0 || record.day != current_day_) {
    current_day_ = record.day;
    seen_.mark(record.day);
    current_ = enter_day(record.day);
  }
  const std::int64_t time = time_on_line(record.day, record.second);
  const std::int64_t step = time - previous_time_;
  const bool after_gap = records_ > 0 && (step > kBreakSeconds || step < 0);
  previous_time_ = time;
  if (records_ == 0) first_record_ = record;
  last_record_ = record;
  ++records_;
  if (current_ != nullptr) current_->add(record.second, record.reading, after_gap);
  overview_.add(time, record.reading, after_gap);
}

}  // namespace report
