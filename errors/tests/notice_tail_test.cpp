/*
 * Checks how a failure's parts become the end of a notice, and which reason is told when a code
 * and words are both there. The expected texts hold on either platform, because the one nonzero
 * code used is in neither table and reads as its number.
 */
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
    // The same pair through the other overload: with no words set, both must give the same tail.
    EXPECT_EQ(errors::notice_tail(errors::SystemError{c.what, c.code}), c.tail);
  }
}

TEST(NoticeTail, AFailureWithoutACodeGivesItsOwnWordsAndACodeComesFirst) {
  EXPECT_EQ(errors::reason_of(errors::in_words("connessione persa")), "connessione persa");
  EXPECT_EQ(errors::notice_tail(errors::SystemError{"broker", 0, "connessione persa"}),
            " (broker: connessione persa)");
  // Words beside a code do not replace the system's reason.
  EXPECT_EQ(errors::reason_of(errors::SystemError{"", kUnknown, "altro"}),
            "errore di sistema 987654");
  // A default failure has code 0 and no words, so its reason is empty.
  EXPECT_EQ(errors::reason_of(errors::SystemError{}), "");
}

}  // namespace
