#include "report/summary_sink.hpp"

namespace report {

void SummarySink::line(std::string_view text, bool ended, bool shortened, std::uint64_t number) {
  LineVerdict verdict = classifier_.classify(text, ended);
  // A shortened line is longer than any record, whatever its start says.
  if (shortened && verdict.kind != LineKind::cut) verdict.kind = LineKind::unrecognized;
  if (verdict.kind == LineKind::record) {
    summary_.add_record(verdict.record);
    return;
  }
  if (ended && !shortened && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  summary_.add_other_line(number, verdict.kind, text, shortened);
}

}  // namespace report
