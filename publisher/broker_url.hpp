#pragma once
// The broker named on the command line: mqtt://[user@]host[:port]/prefix,
// or mqtts://... for a connection with TLS. Pure logic.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace publisher {

struct BrokerAddress {
  bool tls = false;
  std::string user;  // empty: no user name
  std::string host;  // a name, an IPv4 address or an IPv6 address (no brackets)
  std::uint16_t port = 1883;
  std::string prefix;  // the first topic levels, e.g. "agenzia/nord"

  // "host:port", "[v6]:port" for the operator's notices.
  std::string shown() const;
  friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

inline constexpr std::uint16_t kPlainPort = 1883;
inline constexpr std::uint16_t kTlsPort = 8883;

// The address, or one Italian line telling what is wrong with `url`.
using BrokerUrlResult = std::variant<BrokerAddress, std::string>;
BrokerUrlResult parse_broker_url(std::string_view url);

// Empty when `name` can stand as one topic level for the station (letters,
// digits, '.', '-', '_', at most 64); else an Italian line saying why not.
std::string station_name_problem(std::string_view name);

// The last topic level of everything a station publishes:
// <prefix>/<station>/<leaf>. A new topic adds its leaf here, so that the
// start check below still covers the longest one.
inline constexpr std::string_view kTopicLeaves[] = {"reading", "status", "health"};
// What a topic can hold in MQTT (its length travels in two bytes).
inline constexpr std::size_t kMaxTopicBytes = 65535;

// Empty when every topic of the station fits in kMaxTopicBytes; else an
// Italian line with the longest one's length.
std::string topic_length_problem(std::string_view prefix, std::string_view station);

}  // namespace publisher
