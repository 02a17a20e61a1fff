#include "serial/error_codes.hpp"

namespace serial {

std::int32_t error_code_of(const errors::SystemError& failure) {
  return error_code_from_errno(static_cast<int>(failure.code));
}

// A device that was open and stopped answering is gone, whatever name the
// system gives the reason (ENXIO, ENODEV, EIO after a replug): a receive
// reports that as error code 7.
std::int32_t read_error_code_of(const errors::SystemError& failure) {
  const std::int32_t code = error_code_of(failure);
  return code == kErrorNoDevice || code == kErrorInUse ? kErrorOther : code;
}

}  // namespace serial
