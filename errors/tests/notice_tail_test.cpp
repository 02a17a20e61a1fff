#include <gtest/gtest.h>

#include <string>

#include "errors/system_error.hpp"

namespace {

constexpr std::uint32_t kUnknown = 987654;  // in neither platform's table

TEST(NoticeTail, JoinsWhatAndReasonOnlyWithBothPresent) {
  struct Case {
    std::string what;
    std::uint32_t code;
    std::string tail;
  };
  const Case cases[] = {
      {"/dev/serial/by-id/usb-x", kUnknown, " (/dev/serial/by-id/usb-x: errore di sistema 987654)"},
      {"/dev/ttyUSB0", 0, " (/dev/ttyUSB0)"},
      {"", kUnknown, " (errore di sistema 987654)"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errors::notice_tail(c.what, c.code), c.tail) << c.what << " " << c.code;
    EXPECT_EQ(errors::notice_tail(errors::SystemError{c.what, c.code}), c.tail);
  }
}

}  // namespace
