/*
 * Checks the errno table in two ways: chosen codes against their exact words, then a whole range
 * of codes for the form of the text, whatever the words are.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "errors/system_error.hpp"

namespace {

TEST(ReasonTextPosix, WordsTheReasonsAStationMeets) {
  struct Case {
    int code;
    const char* text;
  };
  // 0 gives no text, and 4095, which has no case of its own, falls through to the numbered
  // wording.
  const Case cases[] = {
      {0, ""},
      {EACCES, "permesso negato"},
      {ENOENT, "non esiste"},
      {EBUSY, "in uso da un altro programma"},
      {ENOSPC, "disco pieno"},
      {EROFS, "file system di sola lettura"},
      {EISDIR, "si tratta di una cartella"},
      {ECONNREFUSED, "connessione rifiutata: nessun broker in ascolto"},
      {EHOSTUNREACH, "rete non raggiungibile"},
      {ECONNRESET, "connessione interrotta"},
      {4095, "errore di sistema 4095"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errors::reason_text(static_cast<std::uint32_t>(c.code)), c.text) << c.code;
  }
}

// A reason ends a notice on any terminal: one line of printable ASCII.
TEST(ReasonTextPosix, EveryReasonIsOnePrintableAsciiLine) {
  // Starts at 1 because 0 rightly gives an empty text, which the check below would refuse.
  for (std::uint32_t code = 1; code < 256; ++code) {
    const std::string text = errors::reason_text(code);
    ASSERT_FALSE(text.empty()) << code;
    for (const char ch : text) {
      ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << code << ": " << text;
    }
  }
}

}  // namespace
