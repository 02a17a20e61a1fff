#pragma once
// Translation of system error values into the port table's error codes:
// 0 success (or a failure the system gave no reason for), 3 timed out,
// 6 device in use or not permitted, 7 anything else, 12 no such device.
// The port table adds its own: 2 not open, 4 a receive's wait ended by its
// wait source (a key), 5 a bad value, 8 already open.

#include <cstdint>

#include "errors/system_error.hpp"

namespace serial {

inline constexpr std::int32_t kErrorNone = 0;
inline constexpr std::int32_t kErrorNotOpen = 2;
inline constexpr std::int32_t kErrorTimeout = 3;
inline constexpr std::int32_t kErrorWaitEnded = 4;
inline constexpr std::int32_t kErrorBadValue = 5;
inline constexpr std::int32_t kErrorInUse = 6;
inline constexpr std::int32_t kErrorOther = 7;
inline constexpr std::int32_t kErrorAlreadyOpen = 8;
inline constexpr std::int32_t kErrorNoDevice = 12;

// From a GetLastError() value.
std::int32_t error_code_from_windows(std::uint32_t last_error);

// From an errno value, mapped the way the Windows errors are.
std::int32_t error_code_from_errno(int error_number);

// The error code of a failed call on this platform's device, from the
// system's code it carries; the read's own for a failed read of a device
// that was open (error_code_of_posix.cpp, error_code_of_win32.cpp).
std::int32_t error_code_of(const errors::SystemError& failure);
std::int32_t read_error_code_of(const errors::SystemError& failure);

}  // namespace serial
