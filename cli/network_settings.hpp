#pragma once
// From the network options to the publisher's settings: the password read
// from its file (or the environment), the station's name, the CA file
// checked. All of it before anything is touched, so that a bad file ends
// the program with the command line's exit status.

#include <string>
#include <variant>

#include "cli/options.hpp"
#include "publisher/publisher.hpp"

namespace logger {

// host_name: the computer's name, the station's when --station is absent.
// password_variable: the value of CREA_MQTT_PASSWORD, or none.
using NetworkSettingsResult = std::variant<publisher::PublisherSettings, std::string>;
NetworkSettingsResult network_settings(const NetworkOptions& options, const std::string& log_name,
                                       const std::string& host_name, const char* password_variable);

}  // namespace logger
