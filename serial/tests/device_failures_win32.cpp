#include "device_failures.hpp"

namespace serial::testing {

// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_TIMEOUT, ERROR_GEN_FAILURE,
// ERROR_INVALID_PARAMETER: the numbers, so that no system header is needed.
const DeviceFailures& device_failures() {
  static const DeviceFailures failures{{{}, 2}, {{}, 5}, {{}, 1460}, {{}, 31}, {{}, 87}};
  return failures;
}

}  // namespace serial::testing
