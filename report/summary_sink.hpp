#pragma once
// Takes the lines of the log reader into a LogSummary.

#include "report/block_lines.hpp"
#include "report/log_summary.hpp"

namespace report {

class SummarySink : public LineSink {
 public:
  explicit SummarySink(LogSummary& summary) : summary_(summary) {}
  void line(std::string_view text, bool ended, bool shortened, std::uint64_t number) override;

 private:
  LogSummary& summary_;
  LineClassifier classifier_;
};

}  // namespace report
