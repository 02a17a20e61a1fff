// The text of --list-ports: one aligned line per port, or the one line that
// says there is none.

#include "serial/port_list.hpp"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(PortListText, NoPortIsOneLine) {
  EXPECT_EQ(port_list_text({}), "Nessuna porta seriale presente\n");
}

// A column is as wide as its longest text, with two spaces between columns. The FTDI text has 46
// characters and "numero di serie 0001" has 20, hence the 26 spaces of filling; the port without
// an adapter gets all 46. The by-id names are not padded, and COM1, with nothing after its device,
// ends without trailing spaces.
TEST(PortListText, PosixDevicesWithTheAdapterAndTheByIdNamesInAlignedColumns) {
  PresentPort ftdi{33, "/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"}};
  ftdi.maker = "FTDI";
  ftdi.product = "FT232R USB UART";
  ftdi.serial_number = "A50285BI";
  PresentPort serial_only{
      34, "/dev/ttyUSB1", {"/dev/serial/by-id/usb-a", "/dev/serial/by-id/usb-b"}};
  serial_only.serial_number = "0001";
  const std::vector<PresentPort> ports{
      {1, "/dev/ttyS0", {}, false}, ftdi, serial_only, {201, "/dev/pts/3", {}, true}};
  EXPECT_EQ(port_list_text(ports),
            "COM1    /dev/ttyS0\n"
            "COM33   /dev/ttyUSB0  FTDI FT232R USB UART, numero di serie A50285BI"
            "  /dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\n"
            "COM34   /dev/ttyUSB1  numero di serie 0001" +
                std::string(26, ' ') +
                "  /dev/serial/by-id/usb-a  /dev/serial/by-id/usb-b\n"
                "COM201  /dev/pts/3    " +
                std::string(46, ' ') + "  (in uso)\n");
}

// A device named like its port gets no column of its own. Without any adapter text that column
// disappears too, so "(in uso)" follows at once; in the second list the 27 characters of COM3's
// text keep their width on the line of COM12.
TEST(PortListText, WindowsNamesAreNotRepeated) {
  PresentPort named{3, "COM3", {}, false};
  named.maker = "FTDI";
  named.product = "USB Serial Port (COM3)";
  EXPECT_EQ(port_list_text({{1, "COM1", {}, false}, {12, "COM12", {}, true}}),
            "COM1\nCOM12  (in uso)\n");
  EXPECT_EQ(port_list_text({named, {12, "COM12", {}, true}}),
            "COM3   FTDI USB Serial Port (COM3)\n"
            "COM12                               (in uso)\n");
}

}  // namespace
}  // namespace serial
