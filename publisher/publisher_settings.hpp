#pragma once
// What a publisher is asked for: the broker, the station, the log.

#include <string>

#include "publisher/broker_url.hpp"
#include "station/station_state.hpp"

namespace publisher {

struct PublisherSettings {
  BrokerAddress broker;
  std::string station;
  std::string password;  // empty: none
  std::string ca_file;   // empty: the system's store
  std::string log_name;
  std::string version;     // the program's, in the health message
  bool discovery = false;  // the sensor's discovery message at each connection
  std::string unit;        // in it; empty: none
  // The acquisition's state, for the health message; the publisher writes
  // its own part (connected or not, and why) into it. None: the health
  // tells what the publisher itself knows.
  station::StationState* station_state = nullptr;
};

}  // namespace publisher
