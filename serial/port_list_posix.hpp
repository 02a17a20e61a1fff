#pragma once
// The POSIX listing of present ports with the system's folders as
// parameters, so that the tests can stand in their own /dev/serial/by-id,
// sysfs and /proc. Included only by the POSIX back end and its tests.

#include <string>
#include <vector>

#include "serial/port_list.hpp"

namespace serial::posix {

inline constexpr const char* kByIdFolder = "/dev/serial/by-id";

struct SystemPlaces {
  std::string by_id = kByIdFolder;
  std::string sys = "/sys";
  std::string proc = "/proc";
};

// The ports 1..256 whose device is there now, with what the adapter says of
// itself and the by-id names; pty masters and consoles left out, on-board
// ports only with a UART behind them. No device is opened.
std::vector<PresentPort> plugged_ports(const SystemPlaces& places);
// The same, each port marked in use when another process holds it.
std::vector<PresentPort> present_ports(const SystemPlaces& places);

}  // namespace serial::posix
