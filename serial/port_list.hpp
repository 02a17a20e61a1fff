#pragma once
// The serial ports present now, for --list-ports: so that the operator of an
// unattended station can find the number (or the by-id name) of the adapter
// before writing it into the start-up files. The probing is in the back ends
// (port_list_posix.cpp, port_list_win32.cpp); the text is portable.

#include <cstdint>
#include <string>
#include <vector>

namespace serial {

struct PresentPort {
  std::int32_t number = 0;
  std::string device;              // POSIX: /dev/ttyUSB0 and the like; Windows: COM3
  std::vector<std::string> links;  // POSIX: the /dev/serial/by-id names that lead to it
  bool in_use = false;             // another program holds it for exclusive use
};

// Each port 1..256 whose device is there now, in the order of the numbers,
// named as an open would name it (on POSIX COM<n> first, then the tables).
std::vector<PresentPort> present_ports();

// The same without opening any device, for a program that is running: an
// open raises DTR, which resets some instruments, and the other ports may
// belong to other programs. POSIX: the devices that exist now and come and
// go with their adapters (ttyUSB, ttyACM, and those a COM<n> variable names),
// with their by-id names; Windows: the COM names the system knows now.
std::vector<PresentPort> plugged_ports();

// One line per port, "COM33  /dev/ttyUSB0  /dev/serial/by-id/usb-...", the
// columns aligned; "Nessuna porta seriale presente" when there is none.
std::string port_list_text(const std::vector<PresentPort>& ports);

}  // namespace serial
