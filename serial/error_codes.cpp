/*
 * Both functions are pure look-ups that reduce a system's own error value to the shared port
 * codes, and any value they do not list becomes kErrorOther.
 */
#include "serial/error_codes.hpp"

#include <cerrno>

namespace serial {

std::int32_t error_code_from_windows(std::uint32_t last_error) {
  switch (last_error) {
    case 0:
      return kErrorNone;
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
      return kErrorNoDevice;
    case 5:   // ERROR_ACCESS_DENIED
    case 32:  // ERROR_SHARING_VIOLATION
      return kErrorInUse;
    case 1460:  // ERROR_TIMEOUT
      return kErrorTimeout;
    default:
      return kErrorOther;
  }
}

std::int32_t error_code_from_errno(int error_number) {
  if (error_number == 0) return kErrorNone;
  if (error_number == ENOENT || error_number == ENODEV || error_number == ENXIO) {
    return kErrorNoDevice;
  }
  // EWOULDBLOCK and EAGAIN are one number on Linux, so as case labels of a switch they would
  // clash; an if takes both.
  if (error_number == EACCES || error_number == EPERM || error_number == EBUSY ||
      error_number == EWOULDBLOCK || error_number == EAGAIN) {
    return kErrorInUse;
  }
  if (error_number == ETIMEDOUT) return kErrorTimeout;
  return kErrorOther;
}

}  // namespace serial
