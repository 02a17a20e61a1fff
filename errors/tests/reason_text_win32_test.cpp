/*
 * Checks the Windows table by number, so it needs no system header: first chosen codes against
 * their exact words, then the form of every text over a range of codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "errors/system_error.hpp"

namespace {

TEST(ReasonTextWin32, WordsTheReasonsAStationMeets) {
  struct Case {
    std::uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {2, "non esiste"},                                           // ERROR_FILE_NOT_FOUND
      {5, "accesso negato"},                                       // ERROR_ACCESS_DENIED
      {32, "in uso da un altro programma"},                        // ERROR_SHARING_VIOLATION
      {112, "disco pieno"},                                        // ERROR_DISK_FULL
      {19, "supporto protetto da scrittura"},                      // ERROR_WRITE_PROTECT
      {10061, "connessione rifiutata: nessun broker in ascolto"},  // WSAECONNREFUSED
      {10051, "rete non raggiungibile"},                           // WSAENETUNREACH
      {4095, "errore di sistema 4095"},
  };
  for (const Case& c : cases) EXPECT_EQ(errors::reason_text(c.code), c.text) << c.code;
}

// A reason ends a notice in any console code page: one line of printable ASCII.
TEST(ReasonTextWin32, EveryReasonIsOnePrintableAsciiLine) {
  // The bound lies past 10065, the highest code with words of its own, so the socket errors are
  // covered along with the numbered fallback between them.
  for (std::uint32_t code = 1; code < 12000; ++code) {
    const std::string text = errors::reason_text(code);
    ASSERT_FALSE(text.empty()) << code;
    for (const char ch : text) {
      // Space to tilde passes. A line end is below 0x20, and a byte of an accented letter fails
      // one bound or the other, whether char is signed or not.
      ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << code << ": " << text;
    }
  }
}

}  // namespace
