#pragma once
// How a port number names a device on a POSIX system: a path bound to the
// port first (port_bindings.hpp), then the environment variable COM<n> when
// it is set and not empty, otherwise 1..32 are /dev/ttyS0..31, 33..64
// /dev/ttyUSB0..31, 65..96 /dev/ttyACM0..31, and 97..256 name no device.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serial/port_bindings.hpp"

namespace serial {

std::optional<std::string> device_path(std::int32_t port);
std::optional<std::string> device_path(std::int32_t port, const PortBindings& bindings);

// The port whose standard device (the tables above, not COM<n>) is exactly
// this name: /dev/ttyUSB0 is 33; none for any other name.
std::optional<std::int32_t> standard_port_of(std::string_view device);

}  // namespace serial
