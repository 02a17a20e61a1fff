/*
 * Builds the title from a snapshot and paces its showing. refresh() and due_in_ms() weigh the same
 * change count and elapsed time, so a caller can wait as long as due_in_ms() says and then call
 * refresh().
 */
#include "display/station_title.hpp"

#include "cli/version.hpp"
#include "values/date_time_text.hpp"

namespace logger {

std::string station_title(const station::Snapshot& s) {
  if (s.port.empty()) return {};
  std::string text = std::string(kProgramName) + " " + s.port + ": " +
                     std::to_string(s.records_total) + (s.records_total == 1 ? " dato" : " dati");
  if (s.last_record_local) {
    // The time as the record itself shows it.
    text += ", ultimo alle ";
    text += values::time_text(*s.last_record_local);
  }
  std::string warnings;
  if (!s.port_up) warnings = "porta non disponibile";
  if (s.kept_records > 0) {
    if (!warnings.empty()) warnings += ", ";
    warnings +=
        std::to_string(s.kept_records) + (s.kept_records == 1 ? " dato" : " dati") + " in memoria";
  }
  if (!warnings.empty()) text += " - ATTENZIONE: " + warnings;
  if (s.publisher.enabled && !s.publisher.detail.empty()) text += " - " + s.publisher.detail;
  return text;
}

void TitleKeeper::refresh(std::uint32_t now_ms) {
  const std::uint64_t change = state_.changes();
  if (change == seen_change_ && last_ms_) return;
  if (last_ms_ && now_ms - *last_ms_ < kPeriodMs) return;  // wraps like the clock
  // The count was read before the snapshot, so a change landing between them causes one more look
  // instead of being missed. The period restarts even if the text turns out empty or unchanged.
  seen_change_ = change;
  last_ms_ = now_ms;
  std::string text = station_title(state_.snapshot());
  if (text.empty() || text == shown_) return;
  shown_ = std::move(text);
  display_.title(shown_);
}

std::optional<std::uint32_t> TitleKeeper::due_in_ms(std::uint32_t now_ms) const {
  if (!last_ms_) return 0;
  if (state_.changes() == seen_change_) return std::nullopt;
  // With the last at 0xFFFFFF00 and now at 0x100, 512 ms passed and 488 remain.
  const std::uint32_t passed = now_ms - *last_ms_;  // wraps like the clock
  return passed >= kPeriodMs ? 0 : kPeriodMs - passed;
}

std::optional<std::uint32_t> TitleKeeper::overdue_ms(std::uint32_t now_ms) const {
  if (!last_ms_) return UINT32_MAX;
  // A nullopt also differs from 0, so past this line at least kPeriodMs has passed and the
  // subtraction cannot underflow.
  if (due_in_ms(now_ms) != 0u) return std::nullopt;
  return now_ms - *last_ms_ - kPeriodMs;  // wraps like the clock
}

}  // namespace logger
