/*
 * Supplies one errno-based SystemError per failure kind, built once and shared by all callers.
 */
#include <cerrno>

#include "device_failures.hpp"

namespace serial::testing {

const DeviceFailures& device_failures() {
  static const DeviceFailures failures{
      {{}, ENOENT}, {{}, EBUSY}, {{}, ETIMEDOUT}, {{}, EIO}, {{}, EINVAL}};
  return failures;
}

}  // namespace serial::testing
