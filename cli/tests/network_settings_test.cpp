// From the network options to the publisher's settings: the password's
// file or variable, the station's name, the CA file; every refusal before
// anything is touched.

#include "cli/network_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "log_temp_dir.hpp"

namespace logger {
namespace {

NetworkOptions with_user(std::string user) {
  NetworkOptions options;
  options.broker = publisher::BrokerAddress{
      .tls = false, .user = std::move(user), .host = "h", .port = 1883, .prefix = "rete"};
  return options;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(NetworkSettings, PasswordFromItsFileOrTheVariable) {
  log_test::TempDir dir;
  const std::string file = dir.file("pw");
  write(file, "segreto\r\naltro\n");
  NetworkOptions options = with_user("st");
  options.password_file = file;
  auto settings = std::get<publisher::PublisherSettings>(
      network_settings(options, "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "segreto");  // the file wins, its first line only
  EXPECT_EQ(settings.station, "pc-1");      // the computer's name by default

  options.password_file.clear();
  settings = std::get<publisher::PublisherSettings>(
      network_settings(options, "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "dalla-variabile");

  // Without a user name the variable is somebody else's business.
  settings = std::get<publisher::PublisherSettings>(
      network_settings(with_user(""), "air-voltage.log", "pc-1", "dalla-variabile"));
  EXPECT_EQ(settings.password, "");
}

TEST(NetworkSettings, RefusalsNameTheFileAndSayWhy) {
  log_test::TempDir dir;
  const std::string empty = dir.file("empty");
  write(empty, "\n");
  const std::string not_a_certificate = dir.file("not-a-ca.pem");
  write(not_a_certificate, "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    NetworkOptions options;
    std::string host_name;
    std::string message;
  };
  const auto password_file = [](std::string path) {
    NetworkOptions options = with_user("st");
    options.password_file = std::move(path);
    return options;
  };
  const auto ca_file = [](std::string path) {
    NetworkOptions options = with_user("");
    options.broker.tls = true;
    options.ca_file = std::move(path);
    return options;
  };
  NetworkOptions long_prefix = with_user("");
  // With "pc" and "/reading" the longest topic is one byte over.
  long_prefix.broker.prefix = std::string(65535 - 11 + 1, 'p');
  const Case cases[] = {
      {password_file(dir.file("missing")), "pc",
       "impossibile leggere il file della password: \"" + dir.file("missing") + "\" (non esiste)"},
      {password_file(empty), "pc", "file della password vuoto: \"" + empty + "\""},
      {ca_file(dir.file("ca.pem")), "pc",
       "impossibile leggere il file della CA: \"" + dir.file("ca.pem") + "\" (non esiste)"},
      {ca_file(not_a_certificate), "pc",
       "il file della CA non contiene alcun certificato (-----BEGIN CERTIFICATE-----): \"" +
           not_a_certificate + "\""},
      {with_user(""), "pc con spazio",
       "il nome del computer non va bene come nome della stazione (nome della stazione non "
       "valido: \"pc con spazio\" (solo lettere, cifre, punto, trattino e trattino basso)): "
       "usare --station"},
      {long_prefix, "pc",
       "prefisso dei topic troppo lungo: con la stazione \"pc\" il topic piu' lungo avrebbe "
       "65536 byte (al massimo 65535)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const NetworkSettingsResult result =
        network_settings(c.options, "air-voltage.log", c.host_name, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
  // A folder is no file: refused whatever the platform's words for it.
  for (const NetworkOptions& options :
       {password_file(dir.file("folder")), ca_file(dir.file("folder"))}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(
        network_settings(options, "air-voltage.log", "pc", nullptr)));
  }
}

TEST(NetworkSettings, ACaFileWithACertificateAmongOtherTextIsTaken) {
  log_test::TempDir dir;
  const std::string ca = dir.file("ca.pem");
  write(ca, "# la CA della rete\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  NetworkOptions options = with_user("");
  options.broker.tls = true;
  options.ca_file = ca;
  const auto settings = std::get<publisher::PublisherSettings>(
      network_settings(options, "air-voltage.log", "pc", nullptr));
  EXPECT_EQ(settings.ca_file, ca);
}

}  // namespace
}  // namespace logger
