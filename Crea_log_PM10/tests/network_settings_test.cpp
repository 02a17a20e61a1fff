// From the network options to the publisher's settings: the password's
// file or variable, the station's name, the CA file; every refusal before
// anything is touched.

#include "Crea_log_PM10/network_settings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "log_temp_dir.hpp"

namespace logger {
namespace {

// Builds options with only the broker filled in; an empty user means that no user name is given.
NetworkOptions with_user(std::string user) {
  NetworkOptions options;
  options.broker = publisher::BrokerAddress{
      .tls = false, .user = std::move(user), .host = "h", .port = 1883, .prefix = "rete"};
  return options;
}

// Binary mode keeps "\r\n" and "\n" as written on every platform. The temporary stream closes at
// the end of the statement, so the bytes are in the file before anyone reads it.
void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(NetworkSettings, PasswordFromItsFileOrTheVariable) {
  log_test::TempDir dir;
  const std::string file = dir.file("pw");
  write(file, "segreto\r\naltro\n");
  NetworkOptions options = with_user("st");
  options.password_file = file;
  // std::get throws when the result holds a message instead of settings, so an unexpected refusal
  // fails the test.
  auto settings = std::get<publisher::PublisherSettings>(
      network_settings(options, "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "segreto");  // the file wins, its first line only
  EXPECT_EQ(settings.station, "pc-1");      // the computer's name by default

  // With no file named, the variable is used, because the broker still has a user.
  options.password_file.clear();
  settings = std::get<publisher::PublisherSettings>(
      network_settings(options, "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "dalla-variabile");

  // Without a user name the variable is somebody else's business.
  settings = std::get<publisher::PublisherSettings>(
      network_settings(with_user(""), "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "");
}

// Each case passes the checks that come before its own, so the message can only come from the step
// it is meant for.
TEST(NetworkSettings, RefusalsNameTheFile) {
  log_test::TempDir dir;
  const std::string empty = dir.file("empty");
  // The file holds one byte, yet its first line is empty; that is refused as an empty password,
  // not as an unreadable file.
  write(empty, "\n");
  struct Case {
    NetworkOptions options;
    std::string host_name;
    std::string message;
  };
  NetworkOptions missing_password = with_user("st");
  // This path is never created, so opening it fails.
  missing_password.password_file = dir.file("missing");
  NetworkOptions empty_password = with_user("st");
  empty_password.password_file = empty;
  NetworkOptions missing_ca = with_user("");
  missing_ca.broker.tls = true;
  // The CA file is checked because its path is set; the check does not look at the tls flag.
  missing_ca.ca_file = dir.file("ca.pem");
  const Case cases[] = {
      {missing_password, "pc",
       "impossibile leggere il file della password: \"" + dir.file("missing") + "\""},
      {empty_password, "pc", "file della password vuoto: \"" + empty + "\""},
      {missing_ca, "pc", "impossibile leggere il file della CA: \"" + dir.file("ca.pem") + "\""},
      {with_user(""), "pc con spazio",
       "il nome del computer non va bene come nome della stazione (nome della stazione non "
       "valido: \"pc con spazio\" (solo lettere, cifre, punto, trattino e trattino basso)): "
       "usare --station"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // No variable is passed, so the password can come only from a file.
    const NetworkSettingsResult result =
        network_settings(c.options, "air-voltage.log", c.host_name, nullptr);
    // Stops here on a wrong kind of result, before std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
}

}  // namespace
}  // namespace logger
