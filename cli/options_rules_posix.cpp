// A POSIX device has a path (/dev/serial/by-id/... follows an adapter
// wherever it is plugged in), so --port takes one.
#include "cli/options.hpp"

namespace logger {

OptionRules this_platform_rules() { return OptionRules{.device_paths = true, .mqtt_tls = true}; }

}  // namespace logger
