// A device path as the port: its number for the operator, and an opener that
// follows the path on every open, as a by-id name follows a replugged adapter.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "pty_pair_posix.hpp"
#include "serial/device.hpp"
#include "serial/device_path.hpp"
#include "serial/port_table.hpp"
#include "temp_dir_posix.hpp"

namespace serial {
namespace {

TEST(StandardPortOf, ExactlyTheNamesOfTheTables) {
  // Every standard device leads back to its own number.
  for (std::int32_t port = 1; port < kFirstUnnamedPort; ++port) {
    const std::string variable = "COM" + std::to_string(port);
    unsetenv(variable.c_str());
    const auto path = device_path(port);
    ASSERT_TRUE(path.has_value()) << port;
    EXPECT_EQ(standard_port_of(*path), port) << *path;
  }
  for (const char* other :
       {"/dev/ttyUSB32", "/dev/ttyUSB01", "/dev/ttyUSB", "/dev/ttyUSB1x", "/dev/ttyS-1",
        "/dev/pts/3", "/dev/ttyAMA0", "ttyUSB0", "/dev/ttyusb0", "/dev/ttyUSB0/", ""}) {
    EXPECT_EQ(standard_port_of(other), std::nullopt) << other;
  }
}

TEST(DevicePathWithBindings, ABoundPathComesBeforeTheEnvironmentAndTheTables) {
  PortBindings bindings;
  bindings.bind(33, "/dev/serial/by-id/usb-adapter");
  setenv("COM33", "/dev/ttyACM4", 1);
  setenv("COM34", "/dev/ttyACM5", 1);
  EXPECT_EQ(device_path(33, bindings), "/dev/serial/by-id/usb-adapter");
  EXPECT_EQ(device_path(34, bindings), "/dev/ttyACM5");  // unbound ports as before
  unsetenv("COM33");
  unsetenv("COM34");
  EXPECT_EQ(device_path(35, bindings), "/dev/ttyUSB2");
  EXPECT_EQ(device_path(97, bindings), std::nullopt);
}

TEST(BindDevicePath, TheNumberOfTheDeviceThePathLeadsToNow) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // Some standard device that exists here, reached through a by-id style
  // relative link chain; realpath needs it to exist.
  std::string standard;
  std::int32_t standard_port = 0;
  for (std::int32_t port = 1; port < kFirstUnnamedPort && standard.empty(); ++port) {
    struct stat info {};
    const std::string name = *device_path(port, PortBindings{});
    if (getenv(("COM" + std::to_string(port)).c_str()) == nullptr &&
        stat(name.c_str(), &info) == 0) {
      standard = name;
      standard_port = port;
    }
  }
  testing::PtyPair pty(213);
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(dir.link("dev/pty-end", pty.path()));
  ASSERT_TRUE(dir.link("dev/serial/by-id/usb-pty", "../../pty-end"));

  PortBindings bindings;
  const std::string pty_link = dir.file("dev/serial/by-id/usb-pty");
  EXPECT_EQ(bind_device_path(bindings, pty_link), kFirstUnnamedPort);
  ASSERT_NE(bindings.path_of(kFirstUnnamedPort), nullptr);
  EXPECT_EQ(*bindings.path_of(kFirstUnnamedPort), pty_link);  // kept as given, not resolved

  const std::string missing = dir.file("dev/serial/by-id/usb-unplugged");
  EXPECT_EQ(bind_device_path(bindings, missing), kFirstUnnamedPort);
  EXPECT_EQ(*bindings.path_of(kFirstUnnamedPort), missing);

  if (standard.empty()) GTEST_SKIP() << "no standard serial device on this system";
  ASSERT_TRUE(dir.link("dev/serial/by-id/usb-standard", standard));
  PortBindings standard_bindings;
  EXPECT_EQ(bind_device_path(standard_bindings, dir.file("dev/serial/by-id/usb-standard")),
            standard_port)
      << standard;
}

// The port stays bound to the path: once the link leads to another device
// (the adapter came back as another ttyUSB), the next open reaches that one.
TEST(BoundPortOpener, EveryOpenFollowsThePathAnew) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::PtyPair first(214);
  testing::PtyPair second(215);
  if (!first.ok() || !second.ok()) GTEST_SKIP() << "no pty on this system";
  const std::string link = dir.file("by-id/usb-adapter");
  ASSERT_TRUE(dir.link("by-id/usb-adapter", first.path()));

  PortBindings bindings;
  const std::int32_t port = bind_device_path(bindings, link);
  setenv(("COM" + std::to_string(port)).c_str(), "/nonexistent/tty", 1);  // the binding wins
  const std::unique_ptr<DeviceOpener> opener = make_system_device_opener(std::move(bindings));
  PortTable table(*opener);

  std::array<std::uint8_t, 8> buffer{};
  const auto receive_from = [&](testing::PtyPair& pty, std::string_view bytes) {
    EXPECT_TRUE(table.open(port)) << table.entry(port)->system_error_code;
    EXPECT_TRUE(table.init(port, 9600, "N", 8, 1));
    EXPECT_TRUE(pty.send(bytes));
    const std::int32_t got = table.receive(port, buffer, std::nullopt, 5'000);
    EXPECT_TRUE(table.close(port));
    return got > 0 ? std::string(buffer.begin(), buffer.begin() + got) : std::string();
  };
  EXPECT_EQ(receive_from(first, "12\r\n"), "12\r\n");
  ASSERT_TRUE(dir.link("by-id/usb-adapter", second.path()));
  EXPECT_EQ(receive_from(second, "-7\r\n"), "-7\r\n");

  // The opener of unbound ports still knows no path for this number.
  unsetenv(("COM" + std::to_string(port)).c_str());
  PortTable plain(system_device_opener());
  EXPECT_FALSE(plain.open(port));
}

}  // namespace
}  // namespace serial
