#pragma once
// Failures of the kinds the port table tells apart, with the codes this
// platform's system gives them (device_failures_posix.cpp,
// device_failures_win32.cpp), for the fakes to return.

#include <cstdint>

#include "errors/system_error.hpp"

namespace serial::testing {

struct DeviceFailures {
  errors::SystemError missing;    // no such device: error code 12
  errors::SystemError busy;       // held by another program: 6
  errors::SystemError timed_out;  // the system's own time-out: 3
  errors::SystemError other;      // anything else: 7
  errors::SystemError other_too;  // another code of the same kind, told apart by its number
};

const DeviceFailures& device_failures();

}  // namespace serial::testing
