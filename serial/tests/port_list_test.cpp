// The text of --list-ports: one aligned line per port, or the one line that
// says there is none.

#include "serial/port_list.hpp"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(PortListText, NoPortIsOneLine) {
  EXPECT_EQ(port_list_text({}), "Nessuna porta seriale presente\n");
}

TEST(PortListText, PosixDevicesWithTheirByIdNamesInAlignedColumns) {
  const std::vector<PresentPort> ports{
      {1, "/dev/ttyS0", {}, false},
      {33, "/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"}, false},
      {34, "/dev/ttyUSB1", {"/dev/serial/by-id/usb-a", "/dev/serial/by-id/usb-b"}, false},
      {201, "/dev/pts/3", {}, true},
  };
  EXPECT_EQ(port_list_text(ports),
            "COM1    /dev/ttyS0\n"
            "COM33   /dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\n"
            "COM34   /dev/ttyUSB1  /dev/serial/by-id/usb-a  /dev/serial/by-id/usb-b\n"
            "COM201  /dev/pts/3    (in uso)\n");
}

TEST(PortListText, WindowsNamesAreNotRepeated) {
  const std::vector<PresentPort> ports{{3, "COM3", {}, false}, {12, "COM12", {}, true}};
  EXPECT_EQ(port_list_text(ports), "COM3\nCOM12  (in uso)\n");
}

}  // namespace
}  // namespace serial
