#pragma once
// The station's state in the window's title: the port, the records since
// the start, the time of the last one, a warning while the port is away or
// records wait in memory, and the network publisher's state when there is
// one. Shown at most once a second, and only when its text changed.

#include <cstdint>
#include <optional>
#include <string>

#include "display/display.hpp"
#include "station/station_state.hpp"

namespace logger {

// "Crea_log_PM10 COM33: 1234 dati, ultimo alle 14:26:06" and, when it
// applies, " - ATTENZIONE: porta non disponibile, 12 dati in memoria" and
// " - MQTT connesso"; "" before the port is known.
std::string station_title(const station::Snapshot& state);

class TitleKeeper {
 public:
  TitleKeeper(station::StationState& state, Display& display) : state_(state), display_(display) {}

  // At the flow's looks (now: the flow's milliseconds, which wrap): the
  // title again when the state changed and a second passed since the last.
  void refresh(std::uint32_t now_ms);
  // Milliseconds until refresh() would show the title again (0: now);
  // nullopt while the state is as it was at the last showing.
  std::optional<std::uint32_t> due_in_ms(std::uint32_t now_ms) const;
  // How long refresh() has been due; nullopt while it is not, the largest
  // value before the first title, which never waits.
  std::optional<std::uint32_t> overdue_ms(std::uint32_t now_ms) const;

 private:
  static constexpr std::uint32_t kPeriodMs = 1000;
  station::StationState& state_;
  Display& display_;
  std::uint64_t seen_change_ = 0;
  std::optional<std::uint32_t> last_ms_;
  std::string shown_;
};

}  // namespace logger
