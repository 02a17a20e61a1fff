// On Windows a serial port is COM<n> and nothing else.
#include "Crea_log_PM10/options.hpp"

namespace logger {

OptionRules this_platform_rules() { return OptionRules{.device_paths = false}; }

}  // namespace logger
