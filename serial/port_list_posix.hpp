#pragma once
// The POSIX probing of present ports with the folder of the by-id names as a
// parameter, so that the tests can put links of their own there. Included
// only by the POSIX back end and its tests.

#include <string>
#include <vector>

#include "serial/port_list.hpp"

namespace serial::posix {

inline constexpr const char* kByIdFolder = "/dev/serial/by-id";

std::vector<PresentPort> present_ports(const std::string& by_id_folder);
std::vector<PresentPort> plugged_ports(const std::string& by_id_folder);

}  // namespace serial::posix
