#include "report/log_summary.hpp"

#include <iterator>

namespace report {

DaySummary* LogSummary::enter_day(std::int32_t day) {
  const auto found = days_.find(day);
  if (found != days_.end()) return &found->second;
  // A full table takes a later day in place of its earliest; an earlier day
  // stays out, now and whenever it comes back.
  if (days_.size() >= kTableDays && day < days_.begin()->first) return nullptr;
  DaySummary& summary = days_[day];
  summary.day = day;
  if (days_.size() > kTableDays) days_.erase(days_.begin());  // never a charted day
  give_chart(summary);
  return &summary;
}

// The charted days are the last kChartDays of the table: until there are as
// many, every day is one; then a later day takes the chart of the earliest.
void LogSummary::give_chart(DaySummary& summary) {
  if (charted_ < kChartDays) {
    summary.columns = std::make_unique<DayColumns>();
    if (++charted_ == kChartDays) first_charted_ = days_.begin()->first;
    return;
  }
  if (summary.day < first_charted_) return;
  const auto earliest = days_.find(first_charted_);
  summary.columns = std::move(earliest->second.columns);
  *summary.columns = DayColumns{};
  first_charted_ = std::next(earliest)->first;
}

std::uint64_t LogSummary::earlier_records() const {
  std::uint64_t in_table = 0;
  for (const auto& [day, summary] : days_) in_table += summary.records;
  return records_ - in_table;
}

void LogSummary::add_other_line(std::uint64_t number, LineKind kind, std::string_view text,
                                bool shortened) {
  ++other_lines_;
  if (listed_.size() >= kListedOtherLines) return;
  if (text.size() > kListedLineBytes) {
    text = text.substr(0, kListedLineBytes);
    shortened = true;
  }
  listed_.push_back(OtherLine{number, kind, std::string(text), shortened});
}

}  // namespace report
