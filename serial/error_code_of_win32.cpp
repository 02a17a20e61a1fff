#include "serial/error_codes.hpp"

namespace serial {

std::int32_t error_code_of(const errors::SystemError& failure) {
  return error_code_from_windows(failure.code);
}

// The read's failures map as every other call's: the table of GetLastError()
// values already tells a device gone from one that is busy.
std::int32_t read_error_code_of(const errors::SystemError& failure) {
  return error_code_of(failure);
}

}  // namespace serial
