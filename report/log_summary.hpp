#pragma once
// Everything the report shows, gathered line by line: one summary per day
// and the lines that are not records (all counted, the first ones kept).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/day_summary.hpp"
#include "report/log_line.hpp"

namespace report {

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

  const std::map<std::int32_t, DaySummary>& days() const { return days_; }
  std::uint64_t records() const { return records_; }
  std::uint64_t other_lines() const { return other_lines_; }
  const std::vector<OtherLine>& listed_other_lines() const { return listed_; }

 private:
  std::map<std::int32_t, DaySummary> days_;
  DaySummary* current_ = nullptr;  // the day of the last record, looked up once per day
  std::int64_t previous_time_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t other_lines_ = 0;
  std::vector<OtherLine> listed_;
};

}  // namespace report
