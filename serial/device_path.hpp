#pragma once
// How a port number names a device on a POSIX system: the environment
// variable COM<n> when it is set and not empty, otherwise 1..32 are
// /dev/ttyS0..31, 33..64 /dev/ttyUSB0..31, 65..96 /dev/ttyACM0..31, and
// 97..256 name no device.

#include <cstdint>
#include <optional>
#include <string>

namespace serial {

std::optional<std::string> device_path(std::int32_t port);

}  // namespace serial
