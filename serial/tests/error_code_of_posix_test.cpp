#include <gtest/gtest.h>

#include <cerrno>

#include "serial/error_codes.hpp"

namespace serial {
namespace {

// A device that was open and then fails a read is gone, whatever errno
// says: the names that mean "no device" or "busy" at an open read 7 there.
TEST(ErrorCodeOfPosix, AReadOfAnOpenDeviceIsNeverNoDeviceOrBusy) {
  struct Case {
    int error_number;
    std::int32_t call, read;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{ENOENT, 12, 7}, Case{ENXIO, 12, 7}, Case{EBUSY, 6, 7},
                        Case{EACCES, 6, 7}, Case{ETIMEDOUT, 3, 3}, Case{EIO, 7, 7}}) {
    const errors::SystemError failure{"/dev/ttyUSB0", static_cast<std::uint32_t>(c.error_number)};
    EXPECT_EQ(error_code_of(failure), c.call) << c.error_number;
    EXPECT_EQ(read_error_code_of(failure), c.read) << c.error_number;
  }
}

}  // namespace
}  // namespace serial
