/*
 * Turns the publisher's link state and counters into what others see: a JSON health message, a
 * shared state record and notices to the operator. The health text is built from a snapshot and
 * figures handed in, and keeps nothing between calls. StatusTeller does keep the last state it
 * told, so a repeated call changes nothing. Its two entry points, one for the link and one for the
 * counters, fill the same record, and each real change sends that record out whole.
 */
#include "publisher/publisher_status.hpp"

#include <utility>

#include "publisher/reading_message.hpp"
#include "publisher/time_zone.hpp"
#include "values/valid_utf8.hpp"

namespace publisher {

std::string_view state_name(LinkState state) {
  switch (state) {
    case LinkState::connecting:
      return "connecting";
    case LinkState::connected:
      return "connected";
    case LinkState::stalled:
      return "stalled";
    case LinkState::disconnected:
      // Leaves the switch for the shared return below, which also gives a value outside the enum a
      // name.
      break;
  }
  return "disconnected";
}

// Returns the text with its surrounding quotes, so callers add none: C:\log becomes "C:\\log", and
// empty text becomes "".
std::string json_text(std::string_view text) {
  std::string out = "\"";
  // A device path may hold any bytes; JSON takes UTF-8 only.
  for (const char c : values::valid_utf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    // JSON forbids raw control characters inside a string; they are dropped, not escaped, so a tab
    // vanishes from the output.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  out += '"';
  return out;
}

std::string station_health(TimeZone& zone, std::string_view station, std::string_view log_name,
                           const station::Snapshot& state, const PublisherFigures& figures) {
  std::string last = "null";
  std::string last_seconds = "null";
  // Without both values the two fields stay a bare null, which JSON readers tell apart from a text
  // or a zero.
  if (state.last_record_local && state.last_record_seconds) {
    // The clock was read a moment after the stamp: the instant the reading
    // got too, so that health and reading agree.
    const std::int64_t instant =
        instant_near(zone, *state.last_record_local, *state.last_record_seconds);
    // Local time read as if it were UTC, minus the true instant, is the offset east: 14:26:06
    // local at 13:26:06 UTC gives 3600, written +01:00.
    const auto offset =
        static_cast<std::int32_t>(seconds_as_if_utc(*state.last_record_local) - instant);
    last = json_text(iso_local_time(*state.last_record_local, offset));
    last_seconds = std::to_string(instant);
  }
  const auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
  // The states as numbers too, for stores that take numbers only.
  const auto number = [](bool on) { return on ? std::string("1") : std::string("0"); };
  return "{\"station\":" + json_text(station) + ",\"version\":" + json_text(state.version) +
         ",\"port\":" + json_text(state.port) + ",\"device\":" + json_text(state.device) +
         ",\"start_time\":" + std::to_string(state.start_time_seconds) +
         ",\"records\":" + std::to_string(state.records_total) + ",\"last_record\":" + last +
         ",\"last_record_seconds\":" + last_seconds + ",\"port_up\":" + flag(state.port_up) +
         ",\"port_up_value\":" + number(state.port_up) +
         ",\"log_writable\":" + flag(state.log_writable) +
         ",\"log_writable_value\":" + number(state.log_writable) +
         ",\"kept\":" + std::to_string(state.kept_records) +
         ",\"rescued\":" + std::to_string(state.rescued_records_total) +
         ",\"publisher\":" + json_text(state_name(figures.state)) +
         ",\"queued\":" + std::to_string(figures.queued) +
         ",\"refused\":" + std::to_string(figures.refused_total) +
         ",\"backlog_bytes\":" + std::to_string(figures.backlog_bytes) +
         ",\"log\":" + json_text(log_name) + "}";
}

void StatusTeller::tell(LinkState state, const std::string& reason) {
  // told_ lets the first call through even when it is connecting with an empty reason, which
  // equals the initial values. A new reason for the same state counts as a change and posts its
  // notice again.
  if (told_ && shown_state_ == state && shown_reason_ == reason) return;
  told_ = true;
  shown_state_ = state;
  shown_reason_ = reason;
  switch (state) {
    case LinkState::connecting:
      shown_.detail = "MQTT connessione in corso";
      break;
    case LinkState::connected:
      shown_.detail = "MQTT connesso";
      notice_("MQTT: connesso a " + where_);
      break;
    case LinkState::stalled:
      shown_.detail = "MQTT connesso, nessuna conferma";
      notice_("Attenzione: MQTT connesso a " + where_ + " ma nessuna conferma dal broker da " +
              std::to_string(kStallTime.count()) +
              " s: i dati restano nel log e saranno inviati dopo");
      break;
    case LinkState::disconnected:
      shown_.detail = "MQTT non connesso: " + reason;
      notice_("Attenzione: MQTT non connesso a " + where_ + " (" + reason +
              "): i dati restano nel log e saranno inviati dopo");
      break;
  }
  shown_.enabled = true;
  // Stalled still counts as connected: the link is up and only the acknowledgements are missing.
  shown_.connected = state == LinkState::connected || state == LinkState::stalled;
  shown_.state = std::string(state_name(state));
  shown_.reason = reason;
  publish_state();
}

void StatusTeller::figures(std::uint64_t queued, std::uint64_t refused_total) {
  if (shown_.queued == queued && shown_.refused_total == refused_total) return;
  shown_.queued = queued;
  shown_.refused_total = refused_total;
  publish_state();
}

// Without a station state the record goes nowhere, while notices are still posted by tell.
void StatusTeller::publish_state() {
  if (station_ != nullptr) station_->set_publisher(shown_);
}

}  // namespace publisher
