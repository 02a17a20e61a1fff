#include <cstdlib>

#include "serial/device_path.hpp"

namespace serial {

std::optional<std::string> device_path(std::int32_t port) {
  const std::string variable = "COM" + std::to_string(port);
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    return std::string(named);
  }
  struct Family {
    std::int32_t first;
    const char* prefix;
  };
  static constexpr Family families[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
  for (const Family& family : families) {
    if (port >= family.first && port < family.first + 32) {
      return family.prefix + std::to_string(port - family.first);
    }
  }
  return std::nullopt;
}

}  // namespace serial
