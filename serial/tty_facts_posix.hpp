#pragma once
// What sysfs tells of a terminal device without anything being opened:
// whether a UART is behind an on-board port, and what a USB adapter says of
// itself. Included only by the POSIX back end and its tests.

#include <sys/types.h>

#include <optional>
#include <string>

namespace serial::posix {

struct TtyFacts {
  bool in_sysfs = false;  // the device has an entry under <sys>/dev/char
  bool no_uart = false;   // a serial core port with no UART behind it (type 0)
  std::string maker;      // the USB device's manufacturer
  std::string product;
  std::string serial_number;
};

// The facts of the character device `device` (its st_rdev) under the sysfs
// mounted at `sys_root`.
TtyFacts tty_facts(const std::string& sys_root, dev_t device);

// Pseudo-terminal masters, the controlling terminal, the console and the
// virtual consoles: devices that are never a serial port, whatever names them.
bool never_a_port(dev_t device);

// `path` with every link resolved, nullopt when it leads nowhere.
std::optional<std::string> resolved(const std::string& path);

}  // namespace serial::posix
