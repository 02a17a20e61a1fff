// Files that would hold the start or fill the memory: a FIFO with no writer
// and a device are refused at once, as files that are not regular, and a
// secret read from them never shows in the refusal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/network_settings.hpp"
#include "log_temp_dir.hpp"

namespace logger {
namespace {

TEST(NetworkSettingsPosix, AFifoOrADeviceIsRefusedWithoutWaiting) {
  log_test::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    NetworkOptions password;
    password.broker = publisher::BrokerAddress{
        .tls = false, .user = "st", .host = "h", .port = 1883, .prefix = "rete"};
    password.password_file = path;
    NetworkOptions ca;
    ca.broker = publisher::BrokerAddress{
        .tls = true, .user = "", .host = "h", .port = 8883, .prefix = "rete"};
    ca.ca_file = path;
    const NetworkSettingsResult refused_password =
        network_settings(password, "air-voltage.log", "pc", nullptr);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused_password));
    EXPECT_EQ(
        std::get<std::string>(refused_password),
        "impossibile leggere il file della password: \"" + path + "\" (non e' un file regolare)");
    const NetworkSettingsResult refused_ca = network_settings(ca, "air-voltage.log", "pc", nullptr);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused_ca));
    EXPECT_EQ(std::get<std::string>(refused_ca),
              "impossibile leggere il file della CA: \"" + path + "\" (non e' un file regolare)");
  }
}

}  // namespace
}  // namespace logger
