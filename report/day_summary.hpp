#pragma once
// The figures of one day of the log, gathered record by record in a fixed
// amount of memory: the counts and extremes of the daily table, and, for the
// days that get a chart of their own, the columns of that chart, binned by
// the second of the day.

#include <array>
#include <cstdint>
#include <memory>

#include "report/calendar_day.hpp"
#include "report/chart_column.hpp"

namespace report {

// A day is always 86400 s, so its columns are known before its first record:
// 960 columns of 90 s.
constexpr int kColumnsPerDay = 960;
constexpr int kSecondsPerColumn = kSecondsPerDay / kColumnsPerDay;

constexpr int column_of_second(std::int32_t second_of_day) {
  return second_of_day / kSecondsPerColumn;
}

// 30 KiB; held only by the few days whose chart the page draws (log_summary.hpp).
using DayColumns = std::array<ChartColumn, kColumnsPerDay>;

struct DaySummary {
  std::int32_t day = 0;
  std::uint64_t records = 0;
  double sum = 0.0;
  double min = 0.0;
  double max = 0.0;
  std::int32_t first_second = 0;  // the earliest time of day with a record
  std::int32_t last_second = 0;   // the latest
  // The longest time between two successive records of this day (in the
  // order of the log); 0 with a single record.
  std::int32_t longest_gap = 0;
  std::int32_t previous_second = -1;  // the day's record before, in log order
  // The day's chart, or null when the page shows the day in the table only.
  std::unique_ptr<DayColumns> columns;

  // after_gap: the record comes more than kBreakSeconds after the log's
  // previous record (whatever its day), or before it.
  void add(std::int32_t second_of_day, double reading, bool after_gap);
  double mean() const { return sum / static_cast<double>(records); }
};

inline void DaySummary::add(std::int32_t second_of_day, double reading, bool after_gap) {
  if (records == 0 || reading < min) min = reading;
  if (records == 0 || reading > max) max = reading;
  if (records == 0 || second_of_day < first_second) first_second = second_of_day;
  if (records == 0 || second_of_day > last_second) last_second = second_of_day;
  if (previous_second >= 0 && second_of_day - previous_second > longest_gap)
    longest_gap = second_of_day - previous_second;
  previous_second = second_of_day;
  sum += reading;
  ++records;

  if (!columns) return;
  ChartColumn& column = (*columns)[column_of_second(second_of_day)];
  if (after_gap) column.after_gap = true;
  column.add(reading);
}

}  // namespace report
