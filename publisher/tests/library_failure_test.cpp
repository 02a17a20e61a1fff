// The client library's results as the failures the operator is told: the
// system's code when the library says "see errno", else its own words.

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <cerrno>
#include <string>

#include "publisher/broker_link.hpp"

namespace publisher {
namespace {

TEST(LibraryFailure, ALibraryResultIsItsWordsAndSeeErrnoIsTheSystemsCode) {
  struct Case {
    int result;
    std::string words;
  };
  for (const Case& c :
       {Case{MOSQ_ERR_EAI, "nome del broker sconosciuto"},
        Case{MOSQ_ERR_CONN_LOST, "connessione persa"},
        Case{MOSQ_ERR_KEEPALIVE, "il broker non risponde"},
        Case{MOSQ_ERR_TLS_HANDSHAKE, "certificato del broker non valido o errore TLS"},
        Case{999, "errore MQTT 999"}}) {
    const errors::SystemError failure = library_failure(c.result);
    EXPECT_EQ(failure.code, 0u) << c.result;
    EXPECT_EQ(errors::reason_of(failure), c.words) << c.result;
  }

  errno = ETIMEDOUT;
  const errors::SystemError timed_out = library_failure(MOSQ_ERR_ERRNO);
  EXPECT_EQ(timed_out.code, static_cast<std::uint32_t>(ETIMEDOUT));
  EXPECT_EQ(errors::reason_of(timed_out), errors::reason_text(ETIMEDOUT));

  // "See errno" with nothing in errno is still a failure, told by number.
  errno = 0;
  EXPECT_EQ(errors::reason_of(library_failure(MOSQ_ERR_ERRNO)),
            "errore MQTT " + std::to_string(MOSQ_ERR_ERRNO));
}

}  // namespace
}  // namespace publisher
