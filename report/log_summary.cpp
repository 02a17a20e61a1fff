#include "report/log_summary.hpp"

namespace report {

void LogSummary::add_record(const Record& record) {
  if (current_ == nullptr || current_->day != record.day) {
    current_ = &days_[record.day];
    current_->day = record.day;
  }
  const std::int64_t time = static_cast<std::int64_t>(record.day) * kSecondsPerDay + record.second;
  const std::int64_t step = time - previous_time_;
  const bool after_gap = records_ > 0 && (step > kBreakSeconds || step < 0);
  previous_time_ = time;
  ++records_;
  current_->add(record.second, record.reading, after_gap);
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
