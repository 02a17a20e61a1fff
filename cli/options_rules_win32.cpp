// On Windows a serial port is COM<n> and nothing else; the MQTT client
// library is built without TLS there.
#include "cli/options.hpp"

namespace logger {

OptionRules this_platform_rules() { return OptionRules{.device_paths = false, .mqtt_tls = false}; }

}  // namespace logger
