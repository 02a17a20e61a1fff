// Present ports on POSIX, found without opening any device: ptys named by
// COM<n> stand in for the devices, folders of the test's own for
// /dev/serial/by-id and sysfs.

#include "serial/port_list_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "pty_pair_posix.hpp"
#include "serial/port_holders_posix.hpp"
#include "serial/tty_facts_posix.hpp"
#include "temp_dir_posix.hpp"

namespace serial {
namespace {

// The pointer leads into the caller's vector, so the vector must be a named one that outlives its
// use; a number that is not in the list gives nullptr.
const PresentPort* find(const std::vector<PresentPort>& ports, std::int32_t number) {
  const auto found = std::find_if(ports.begin(), ports.end(),
                                  [number](const PresentPort& p) { return p.number == number; });
  return found == ports.end() ? nullptr : &*found;
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. The stream creates no folders: the one that path names must exist already.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The places of a real system, with a by-id folder and a sysfs of the test's.
posix::SystemPlaces places_in(const testing::TempDir& dir) {
  return posix::SystemPlaces{dir.file("by-id"), dir.file("sys"), "/proc"};
}

// Path of a terminal's entry, relative to the test's folder and keyed by device number:
// makedev(188, 7) gives "sys/dev/char/188:7". Through this link a terminal's number leads to its
// folder in the test's sysfs.
std::string char_entry(dev_t device) {
  return "sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// A USB adapter in the test's sysfs whose terminal is `device`, as the
// kernel lays it out: the terminal a few folders below the USB device.
void usb_adapter_in_sysfs(const testing::TempDir& dir, dev_t device) {
  const std::string usb = "sys/devices/pci0000:00/usb1/1-1";
  const std::string tty = usb + "/1-1:1.0/ttyUSB0/tty/ttyUSB0";
  // This also creates the USB folder two levels above the adapter's interface terminal, which the
  // attribute files below are written into, so it has to come first.
  std::filesystem::create_directories(dir.file(tty));
  // The attribute files end with a newline, as sysfs writes them, while the adapter text the test
  // expects has none.
  write_file(dir.file(usb + "/idVendor"), "0403\n");
  write_file(dir.file(usb + "/manufacturer"), "FTDI\n");
  write_file(dir.file(usb + "/product"), "FT232R USB UART\n");
  write_file(dir.file(usb + "/serial"), "A50285BI\n");
  // The link points at the ttyUSB0 folder, not at the USB device itself: the maker and the product
  // are found only by climbing from there to 1-1.
  ASSERT_TRUE(dir.link(tty + "/device", dir.file(usb + "/1-1:1.0/ttyUSB0")));
  ASSERT_TRUE(dir.link(char_entry(device), dir.file(tty)));
}

// Takes st_rdev, the number of the device the node stands for; st_dev would be the file system the
// node lies on. A path that cannot be examined gives 0.
dev_t device_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_rdev : 0;
}

TEST(PresentPorts, TerminalsAreListedWithTheirLinksAndWhatTheAdapterSays) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::PtyPair pty(221);
  testing::PtyPair other(224);
  if (!pty.ok() || !other.ok()) GTEST_SKIP() << "no pty on this system";
  // Four kinds of by-id names: a direct link, a relative one that reaches the same pty through a
  // second link, one whose target does not exist, and one that belongs to the other port. B is
  // created before A so that the expected order cannot come from the order of creation.
  ASSERT_TRUE(dir.link("by-id/usb-Test_Adapter_B-if00", pty.path()));
  ASSERT_TRUE(dir.link("by-id/usb-Test_Adapter_A-if00", "../pty-alias"));
  ASSERT_TRUE(dir.link("pty-alias", pty.path()));
  ASSERT_TRUE(dir.link("by-id/usb-Unplugged-if00", dir.file("gone")));
  ASSERT_TRUE(dir.link("by-id/usb-Other-if00", other.path()));
  usb_adapter_in_sysfs(dir, device_of(pty.path()));
  const std::string plain_file = dir.file("not-a-terminal");
  write_file(plain_file, "x");
  // Names that lead to no serial port, whatever the variables say.
  const std::vector<std::pair<const char*, std::string>> not_ports{
      {"COM230", plain_file},     {"COM231", dir.file("gone")}, {"COM232", "/dev/ptmx"},
      {"COM233", "/dev/console"}, {"COM234", "/dev/tty"},       {"COM235", "/dev/pts/ptmx"}};
  // The last argument replaces a value the variable may already have, so the list sees exactly
  // these paths.
  for (const auto& [variable, path] : not_ports) setenv(variable, path.c_str(), 1);

  const std::vector<PresentPort> ports = posix::present_ports(places_in(dir));
  // The variables are removed right after the call, before the first assertion that can leave the
  // test, so that they do not reach the tests that follow.
  for (const auto& [variable, path] : not_ports) unsetenv(variable);

  const PresentPort* found = find(ports, 221);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->device, pty.path());
  // Both names count, the one through pty-alias included, and they come sorted; the unplugged
  // adapter's name belongs to no port.
  EXPECT_EQ(found->links, (std::vector<std::string>{dir.file("by-id/usb-Test_Adapter_A-if00"),
                                                    dir.file("by-id/usb-Test_Adapter_B-if00")}));
  EXPECT_EQ(adapter_text(*found), "FTDI FT232R USB UART, numero di serie A50285BI");
  EXPECT_FALSE(found->in_use);  // only this process holds it
  ASSERT_NE(find(ports, 224), nullptr);
  EXPECT_EQ(find(ports, 224)->links, std::vector<std::string>{dir.file("by-id/usb-Other-if00")});
  EXPECT_EQ(adapter_text(*find(ports, 224)), "");  // no sysfs entry: nothing said
  for (const auto& [variable, path] : not_ports) {
    // variable + 3 skips the letters COM, so "COM230" is looked up as 230.
    EXPECT_EQ(find(ports, std::atoi(variable + 3)), nullptr) << path;
  }
  // Ports of the machine itself may be listed too, so the order is checked over the whole list and
  // its length is not.
  EXPECT_TRUE(std::is_sorted(
      ports.begin(), ports.end(),
      [](const PresentPort& a, const PresentPort& b) { return a.number < b.number; }));
}

TEST(PresentPorts, ASerialCorePortWithoutAUartIsLeftOut) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  testing::PtyPair with_uart(236);
  testing::PtyPair without(237);
  if (!with_uart.ok() || !without.ok()) GTEST_SKIP() << "no pty on this system";
  // The type serves twice, as the content of the type file and as the end of the folder's name:
  // port 236 gets ttyS4 with type 4, port 237 gets ttyS0 with type 0. Only the 0 says that no UART
  // is behind the port.
  for (const auto& [pty, type] : {std::pair{&with_uart, "4"}, std::pair{&without, "0"}}) {
    const std::string tty = "sys/devices/platform/serial8250/tty/ttyS" + std::string(type);
    std::filesystem::create_directories(dir.file(tty));
    write_file(dir.file(tty + "/type"), std::string(type) + "\n");
    ASSERT_TRUE(dir.link(char_entry(device_of(pty->path())), dir.file(tty)));
  }
  const std::vector<PresentPort> ports = posix::plugged_ports(places_in(dir));
  EXPECT_NE(find(ports, 236), nullptr);
  EXPECT_EQ(find(ports, 237), nullptr);
}

TEST(TtyFacts, OnBoardPortsSayWhetherAUartIsThere) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const struct {
    const char* type;  // nullptr: no type file (not a serial core port)
    bool no_uart;
  } cases[] = {{"0", true}, {"4", false}, {nullptr, false}};
  // Each case takes its own minor number, so the entries of one case cannot answer for another:
  // the cases run on 4:64, 4:65 and 4:66.
  unsigned minor_number = 64;
  for (const auto& c : cases) {
    const std::string tty = "sys/devices/tty" + std::to_string(minor_number);
    std::filesystem::create_directories(dir.file(tty));
    if (c.type != nullptr) write_file(dir.file(tty + "/type"), std::string(c.type) + "\n");
    // The number is raised only after the folder's name has used it, so folder and device agree:
    // tty64 goes with 4:64.
    const dev_t device = makedev(4, minor_number++);
    ASSERT_TRUE(dir.link(char_entry(device), dir.file(tty)));
    const posix::TtyFacts facts = posix::tty_facts(dir.file("sys"), device);
    // The entry alone makes this true, also in the third case, which has no type file; a missing
    // type file does not mean a missing UART.
    EXPECT_TRUE(facts.in_sysfs);
    EXPECT_EQ(facts.no_uart, c.no_uart) << (c.type ? c.type : "none");
  }
  // No link was made for 188:7, so nothing is known about it.
  EXPECT_FALSE(posix::tty_facts(dir.file("sys"), makedev(188, 7)).in_sysfs);
}

TEST(PortHolders, LocksOnTheNodeCountWaitersDoNot) {
  // Device 0:5 and inode 1234 are what the lock lines write as 00:05:1234. The cases differ from
  // it in one part at a time; 12345 makes sure that the inode is compared whole and not as a
  // prefix.
  const posix::NodeId node{makedev(0, 5), 1234, "/dev/ttyUSB0"};
  const struct {
    const char* locks;
    bool held;
  } cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 4242 00:05:1234 0 EOF\n", true},
      {"1: POSIX  ADVISORY  WRITE 4242 00:05:1234 0 EOF\n", true},
      {"1: OFDLCK ADVISORY  READ  -1 00:05:1234 0 EOF\n", true},
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953309 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 4243 00:05:1234 0 EOF\n",
       true},
      {"1: FLOCK  ADVISORY  WRITE 4242 00:05:12345 0 EOF\n", false},  // another inode
      {"1: FLOCK  ADVISORY  WRITE 4242 00:06:1234 0 EOF\n", false},   // another file system
      {"1: FLOCK  ADVISORY  WRITE 4242 fe:00:1 0 EOF\n"
       "1: -> FLOCK  ADVISORY  WRITE 4243 00:05:1234 0 EOF\n",
       false},
      {"", false},
      {"garbage\n1:\n", false},
  };
  // A line with "->" is a process waiting for a lock, which holds nothing yet. Empty text and
  // lines that cannot be parsed count as no lock.
  for (const auto& c : cases) EXPECT_EQ(posix::locked(c.locks, node), c.held) << c.locks;
}

// Held by a lock of this process (as the program locks its port), or open
// in another process: in use; open in this process alone: not.
TEST(PresentPorts, APortAnotherProcessHoldsIsInUse) {
  testing::PtyPair pty(225);
  if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
  // With neither by-id names nor a sysfs, the port is found through its COM225 variable alone;
  // /proc is the real one, since the holders are looked up there.
  const posix::SystemPlaces places{"/nonexistent/by-id", "/nonexistent/sys", "/proc"};
  // The list is built anew at each call, so every check sees the locks and open files of that
  // moment. A port that is not listed also gives false.
  const auto in_use = [&] {
    const std::vector<PresentPort> ports = posix::present_ports(places);
    const PresentPort* port = find(ports, 225);
    return port != nullptr && port->in_use;
  };
  EXPECT_FALSE(in_use());

  // LOCK_NB makes the call fail at once if the lock is taken, where a plain flock would leave the
  // test hanging.
  ASSERT_EQ(flock(pty.program_end(), LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(in_use());
  ASSERT_EQ(flock(pty.program_end(), LOCK_UN), 0);
  EXPECT_FALSE(in_use());

  // The child reports through this pipe once it has tried to open the port; without it the parent
  // could look before the open had happened.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    // O_NOCTTY keeps the pty from becoming the child's controlling terminal.
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    char byte = fd >= 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();  // until the test ends it
    // _exit leaves without running the exit handlers and destructors the child copied from the
    // test program.
    _exit(0);
  }
  ASSERT_GT(child, 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_TRUE(in_use());
  // The child sits in pause() with the port open and would not end by itself; waitpid then
  // collects it so that no zombie stays behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// The list a running program shows looks for no holder: a held port is
// listed without being found in use.
TEST(PluggedPorts, LookForNoHolder) {
  testing::PtyPair pty(227);
  if (!pty.ok()) GTEST_SKIP() << "no pty on this system";
  // The same lock makes present_ports report a port in use, so the false expected below comes from
  // the choice of function, not from a free port.
  ASSERT_EQ(flock(pty.program_end(), LOCK_EX | LOCK_NB), 0);
  const std::vector<PresentPort> plugged =
      posix::plugged_ports(posix::SystemPlaces{"/nonexistent", "/nonexistent", "/proc"});
  // Unlocked before the assertions, the first of which can leave the test early.
  flock(pty.program_end(), LOCK_UN);
  const PresentPort* port = find(plugged, 227);
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->in_use);
}

}  // namespace
}  // namespace serial
