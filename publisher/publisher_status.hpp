#pragma once
// What the publisher tells about itself: its state (in the station's state,
// for the title and the metrics, and as a notice when it changes) and the
// health message it publishes. Pure logic.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "publisher/time_zone.hpp"
#include "station/station_state.hpp"

namespace publisher {

enum class LinkState { connecting, connected, stalled, disconnected };

std::string_view state_name(LinkState state);

// Nothing acknowledged for this long, with records in flight: stalled.
inline constexpr std::chrono::seconds kStallTime{60};

// The publisher's figures beside the station's, for the health message.
struct PublisherFigures {
  LinkState state = LinkState::disconnected;
  std::uint64_t queued = 0;
  std::uint64_t refused_total = 0;
  std::int64_t backlog_bytes = 0;
};

std::string json_text(std::string_view text);

// The health message: the acquisition's state as the metrics tell it, with
// the publisher's figures.
std::string station_health(TimeZone& zone, std::string_view station, std::string_view log_name,
                           const station::Snapshot& state, const PublisherFigures& figures);

// Keeps the station's state and the operator told, once per change.
class StatusTeller {
 public:
  StatusTeller(std::string where, station::StationState* station,
               std::function<void(std::string)> notice)
      : where_(std::move(where)), station_(station), notice_(std::move(notice)) {}

  void tell(LinkState state, const std::string& reason);
  // The figures that change often; the station's state counts a change only
  // when one is new.
  void figures(std::uint64_t queued, std::uint64_t refused_total);
  LinkState state() const { return shown_state_; }

 private:
  void publish_state();

  std::string where_;
  station::StationState* station_;
  std::function<void(std::string)> notice_;
  bool told_ = false;
  LinkState shown_state_ = LinkState::connecting;
  std::string shown_reason_;
  station::PublisherState shown_;
};

}  // namespace publisher
