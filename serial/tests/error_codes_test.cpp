/*
 * Checks with tables of pairs that Windows error numbers and errno values come down to the same
 * few codes, with 0 staying 0.
 */
#include "serial/error_codes.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace serial {
namespace {

TEST(ErrorCodes, WindowsErrorsMapAsTheTableSays) {
  struct Case {
    std::uint32_t last_error;
    std::int32_t code;
  };
  // Errors 1, 87 and 31 have no code of their own and give 7, as EIO, EINVAL and ENOTTY do below.
  for (const Case& c : {Case{0, 0}, Case{2, 12}, Case{3, 12}, Case{5, 6}, Case{32, 6},
                        Case{1460, 3}, Case{1, 7}, Case{87, 7}, Case{31, 7}}) {
    EXPECT_EQ(error_code_from_windows(c.last_error), c.code) << c.last_error;
  }
}

TEST(ErrorCodes, ErrnoMapsLikeTheWindowsErrors) {
  struct Case {
    int error_number;
    std::int32_t code;
  };
  for (const Case& c : {Case{0, 0}, Case{ENOENT, 12}, Case{ENODEV, 12}, Case{ENXIO, 12},
                        Case{EACCES, 6}, Case{EPERM, 6}, Case{EBUSY, 6}, Case{EWOULDBLOCK, 6},
                        Case{ETIMEDOUT, 3}, Case{EIO, 7}, Case{EINVAL, 7}, Case{ENOTTY, 7}}) {
    EXPECT_EQ(error_code_from_errno(c.error_number), c.code) << c.error_number;
  }
}

}  // namespace
}  // namespace serial
