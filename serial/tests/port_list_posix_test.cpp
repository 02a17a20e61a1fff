// Present ports on POSIX, with ptys named by COM<n> as the devices and a
// folder of links of the test's own as /dev/serial/by-id.

#include "serial/port_list_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "pty_pair_posix.hpp"
#include "temp_dir_posix.hpp"

namespace serial {
namespace {

const PresentPort* find(const std::vector<PresentPort>& ports, std::int32_t number) {
  const auto found = std::find_if(ports.begin(), ports.end(),
                                  [number](const PresentPort& p) { return p.number == number; });
  return found == ports.end() ? nullptr : &*found;
}

TEST(PresentPorts, TerminalsAreListedWithTheLinksThatLeadToThem) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::PtyPair pty(221);
  testing::PtyPair other(224);
  if (!pty.ok() || !other.ok()) GTEST_SKIP() << "no pty on this system";
  ASSERT_TRUE(dir.link("by-id/usb-Test_Adapter_B-if00", pty.path()));
  ASSERT_TRUE(dir.link("by-id/usb-Test_Adapter_A-if00", "../pty-alias"));
  ASSERT_TRUE(dir.link("pty-alias", pty.path()));
  ASSERT_TRUE(dir.link("by-id/usb-Unplugged-if00", dir.file("gone")));
  ASSERT_TRUE(dir.link("by-id/usb-Other-if00", other.path()));
  const std::string plain_file = dir.file("not-a-terminal");
  std::ofstream(plain_file) << "x";
  setenv("COM222", plain_file.c_str(), 1);
  setenv("COM223", dir.file("gone").c_str(), 1);

  const std::vector<PresentPort> ports = posix::present_ports(dir.file("by-id"));
  unsetenv("COM222");
  unsetenv("COM223");

  const PresentPort* found = find(ports, 221);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->device, pty.path());
  EXPECT_EQ(found->links, (std::vector<std::string>{dir.file("by-id/usb-Test_Adapter_A-if00"),
                                                    dir.file("by-id/usb-Test_Adapter_B-if00")}));
  EXPECT_FALSE(found->in_use);
  ASSERT_NE(find(ports, 224), nullptr);
  EXPECT_EQ(find(ports, 224)->links, std::vector<std::string>{dir.file("by-id/usb-Other-if00")});
  EXPECT_EQ(find(ports, 222), nullptr);  // a file that is no terminal
  EXPECT_EQ(find(ports, 223), nullptr);  // nothing there
  EXPECT_TRUE(std::is_sorted(
      ports.begin(), ports.end(),
      [](const PresentPort& a, const PresentPort& b) { return a.number < b.number; }));
}

// In use or not, as another user sees it: the exclusive mark does not keep
// root out, so as root the look is taken by a child that is nobody.
std::optional<bool> listed_in_use(std::int32_t number) {
  const auto look = [number]() -> std::optional<bool> {
    const std::vector<PresentPort> ports = posix::present_ports("/nonexistent/by-id");
    const PresentPort* found = find(ports, number);
    if (found == nullptr) return std::nullopt;
    return found->in_use;
  };
  if (geteuid() != 0) return look();
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const std::optional<bool> seen = look();
    _exit(!seen ? 2 : *seen ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
  if (WEXITSTATUS(status) > 1) return std::nullopt;
  return WEXITSTATUS(status) == 1;
}

TEST(PresentPorts, APortHeldForExclusiveUseIsListedAsInUse) {
  testing::PtyPair pty(225);
  if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
  ASSERT_EQ(chmod(pty.path().c_str(), 0666), 0);  // open to the other user
  EXPECT_EQ(listed_in_use(225), false);
  ASSERT_EQ(ioctl(pty.program_end(), TIOCEXCL), 0);
  EXPECT_EQ(listed_in_use(225), true);
  ioctl(pty.program_end(), TIOCNXCL);
}

TEST(PresentPorts, TheProbeLeavesNoDescriptorOpen) {
  testing::PtyPair pty(226);
  if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
  const auto open_descriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
  };
  const int before = open_descriptors();
  EXPECT_NE(find(present_ports(), 226), nullptr);
  EXPECT_EQ(open_descriptors(), before);
}

// The list a running program shows opens nothing: a held port is listed
// without being found in use, and a device that is no terminal still counts
// (only an open could tell), while a missing one does not.
TEST(PluggedPorts, AreTheDevicesThatExistWithoutAnyOpen) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::PtyPair pty(227);
  if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
  ASSERT_TRUE(dir.link("by-id/usb-Test_Adapter-if00", pty.path()));
  ASSERT_EQ(ioctl(pty.program_end(), TIOCEXCL), 0);
  setenv("COM228", dir.file("gone").c_str(), 1);
  const std::vector<PresentPort> plugged = posix::plugged_ports(dir.file("by-id"));
  unsetenv("COM228");
  ioctl(pty.program_end(), TIOCNXCL);
  const PresentPort* port = find(plugged, 227);
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->in_use);
  EXPECT_EQ(port->links, std::vector<std::string>{dir.file("by-id/usb-Test_Adapter-if00")});
  EXPECT_EQ(find(plugged, 228), nullptr);
  for (const PresentPort& p : plugged) EXPECT_NE(p.device.rfind("/dev/ttyS", 0), 0u) << p.device;
}

}  // namespace
}  // namespace serial
