#pragma once
// The message that makes a station's readings a sensor of a home
// automation hub that discovers devices over MQTT (--mqtt-discovery):
// retained on homeassistant/sensor/<id>/config, naming the reading topic,
// where its value is, and the status topic with the payloads the program
// publishes there. Pure logic.

#include <cstddef>
#include <string>
#include <string_view>

namespace publisher {

inline constexpr std::size_t kMaxUnitBytes = 32;

struct DiscoveryFacts {
  std::string_view prefix;   // the topics' prefix, from the broker's URL
  std::string_view station;  // a station name
  std::string_view version;  // the program's
  std::string_view unit;     // --unit; empty: none
};

// The sensor's id: the prefix and the station, in the letters, digits, '_'
// and '-' a discovery topic level and a unique id allow.
std::string discovery_id(const DiscoveryFacts& facts);
std::string discovery_topic(const DiscoveryFacts& facts);
std::string discovery_json(const DiscoveryFacts& facts);

// Why a --unit text cannot be used (Italian, for the operator); empty: it can.
std::string unit_problem(std::string_view unit);

}  // namespace publisher
