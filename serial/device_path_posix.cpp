/*
 * Maps port numbers to device names and back, both directions reading one table of families so
 * that they agree; the lookup with bindings falls back on the one without.
 */
#include <cstdlib>

#include "serial/device_path.hpp"

namespace serial {
namespace {

struct Family {
  std::int32_t first;
  std::string_view prefix;
};
constexpr std::int32_t kFamilySize = 32;
constexpr Family kFamilies[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};

}  // namespace

std::optional<std::string> device_path(std::int32_t port) {
  const std::string variable = "COM" + std::to_string(port);
  // Asked before the table, so a set COM200 names a device for a port that no family covers.
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    return std::string(named);
  }
  for (const Family& family : kFamilies) {
    // Port 40 falls in the family that starts at 33 and gives /dev/ttyUSB7.
    if (port >= family.first && port < family.first + kFamilySize) {
      return std::string(family.prefix) + std::to_string(port - family.first);
    }
  }
  return std::nullopt;
}

std::optional<std::string> device_path(std::int32_t port, const PortBindings& bindings) {
  if (const std::string* bound = bindings.path_of(port)) return *bound;
  return device_path(port);
}

std::optional<std::int32_t> standard_port_of(std::string_view device) {
  for (const Family& family : kFamilies) {
    if (!device.starts_with(family.prefix)) continue;
    const std::string_view digits = device.substr(family.prefix.size());
    // The names are written without leading zeros: ttyUSB01 is no standard device.
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) continue;
    std::int32_t index = 0;
    bool all_digits = true;
    for (const char c : digits) {
      all_digits = all_digits && c >= '0' && c <= '9';
      // A character that is no digit spoils index, but all_digits then keeps it from being used.
      index = index * 10 + (c - '0');
    }
    // /dev/ttyACM31 gives 65 + 31 = 96; /dev/ttyACM32 is past the family and gives none.
    if (all_digits && index < kFamilySize) return family.first + index;
  }
  return std::nullopt;
}

}  // namespace serial
