// Loading the MQTT client library: what a station without it, or with a
// file that is not it, is told; and the real one loading.

#include <gtest/gtest.h>

#include <string>

#include "publisher/client_library.hpp"

namespace publisher {
namespace {

std::string failure_of(const ClientLibraryLoad& loaded) {
  return loaded ? std::string("(loaded)") : errors::reason_of(loaded.error());
}

TEST(ClientLibrary, UnloadableLibraryIsOneLineWithItsNameAndReason) {
  struct Case {
    std::string name;
    std::string reason;  // a part of the loader's own words
  };
  for (const Case& c : {
           Case{"libcrea-nessuna-libreria.so.1", "cannot open shared object file"},
           // A library that is there but is not the client library.
           Case{"libc.so.6", "mosquitto_lib_init"},
       }) {
    const std::string line = failure_of(load_client_library(c.name));
    EXPECT_NE(line.find("impossibile caricare la libreria MQTT " + c.name), std::string::npos)
        << line;
    EXPECT_NE(line.find("libmosquitto1"), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

// The program's own name of the library, with every function it calls.
TEST(ClientLibrary, SystemLibraryLoads) {
  const ClientLibraryLoad& loaded = system_client_library();
  ASSERT_TRUE(loaded.ok()) << failure_of(loaded);
}

}  // namespace
}  // namespace publisher
