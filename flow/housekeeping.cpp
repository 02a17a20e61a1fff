/*
 * Works out when the next chore is due and runs those that are. A wait asks due_in_ms() how long
 * it may last, and run_due() then checks each deadline again against one clock reading.
 */
#include "flow/housekeeping.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace logger {

Housekeeping::Housekeeping(values::Clock& clock, LogFile& log, station::StationState& station,
                           Display& display, TitleKeeper& title, std::function<void()> log_written)
    : clock_(clock),
      log_(log),
      station_(station),
      display_(display),
      title_(title),
      log_written_(std::move(log_written)),
      last_retry_(clock.milliseconds()) {}

std::optional<std::uint32_t> Housekeeping::retry_due_in_ms(std::uint32_t now) const {
  if (log_.kept() == 0) return std::nullopt;
  // With last_retry_ at 4294967290 and now at 5, passed is 11, so 989 ms remain.
  const std::uint32_t passed = now - last_retry_;  // wraps like the clock
  return passed >= kRetryPeriodMs ? 0 : kRetryPeriodMs - passed;
}

std::optional<std::uint32_t> Housekeeping::due_in_ms() {
  const std::uint32_t now = clock_.milliseconds();
  const std::optional<std::uint32_t> retry = retry_due_in_ms(now);
  const std::optional<std::uint32_t> title = title_.due_in_ms(now);
  if (!retry && !title) return std::nullopt;
  const std::uint32_t nearest = retry && title ? std::min(*retry, *title) : retry ? *retry : *title;
  // A retry 400 ms away ends the wait only after 1400 ms, leaving time for another wake-up to do
  // it first.
  return nearest + kSlackMs;
}

void Housekeeping::run_due(bool title_can_wait) {
  const std::uint32_t now = clock_.milliseconds();
  // With nothing kept this is nullopt, which never equals 0, so no retry runs.
  if (retry_due_in_ms(now) == 0u) {
    last_retry_ = now;
    log_.retry_kept();
    log_written_();
    station_.set_log(log_.writable(), log_.kept());
  }
  // Another thread's notice sets a flag: a look, no wait of its own.
  if (station_.notices_waiting()) {
    for (const std::string& line : station_.take_notices()) display_.notice(line);
  }
  const std::optional<std::uint32_t> title_overdue = title_.overdue_ms(now);
  // While a record is coming, a title 300 ms overdue is held back; at 1000 ms it goes out
  // regardless.
  if (title_overdue && !(title_can_wait && *title_overdue < kSlackMs)) title_.refresh(now);
}

}  // namespace logger
