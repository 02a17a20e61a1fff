#pragma once
// The acquisition's chores beside the port, each on a deadline: the records
// the log could not take are tried again once a second, the window's title
// follows the station's state at most once a second, and the notices that
// parts on threads of their own left are shown. The flow's waits ask for the
// nearest deadline and end a turn there; a wait that ends anyway does what
// is due. Nothing is done when nothing is due.

#include <cstdint>
#include <functional>
#include <optional>

#include "display/display.hpp"
#include "display/station_title.hpp"
#include "log/log_file.hpp"
#include "station/station_state.hpp"
#include "values/clock.hpp"

namespace logger {

class Housekeeping {
 public:
  // How late a chore may run: within that a wait that ends anyway does it,
  // so that a deadline costs no wake-up of its own. A second: the receive
  // on a silent line ends once a second, and records come at least as often.
  static constexpr std::uint32_t kSlackMs = 1000;
  static constexpr std::uint32_t kRetryPeriodMs = 1000;

  // log_written: called after every retry (the Esc gate hears of it).
  Housekeeping(values::Clock& clock, LogFile& log, station::StationState& station, Display& display,
               TitleKeeper& title, std::function<void()> log_written);

  // Milliseconds until a wait should end for the nearest chore, its slack
  // included; nullopt when none waits.
  std::optional<std::uint32_t> due_in_ms();
  // Does the chores that are due. `title_can_wait`: a line has begun to
  // come and its record follows the pause after it; a title due for less
  // than kSlackMs then waits to go out in the record's own write.
  void run_due(bool title_can_wait = false);

 private:
  std::optional<std::uint32_t> retry_due_in_ms(std::uint32_t now) const;

  values::Clock& clock_;
  LogFile& log_;
  station::StationState& station_;
  Display& display_;
  TitleKeeper& title_;
  std::function<void()> log_written_;
  std::uint32_t last_retry_;
};

}  // namespace logger
