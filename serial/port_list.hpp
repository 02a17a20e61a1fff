#pragma once
// The serial ports present now, for --list-ports: so that the operator of an
// unattended station can find the number (or the by-id name) of the adapter
// before writing it into the start-up files. No device is opened to find
// them: an open raises DTR, which resets some instruments, and a port may
// belong to another program. The probing is in the back ends
// (port_list_posix.cpp, port_list_win32.cpp); the text is portable.

#include <cstdint>
#include <string>
#include <vector>

namespace serial {

struct PresentPort {
  std::int32_t number = 0;
  std::string device;              // POSIX: /dev/ttyUSB0 and the like; Windows: COM3
  std::vector<std::string> links;  // POSIX: the /dev/serial/by-id names that lead to it
  bool in_use = false;             // another program holds it
  // What the adapter says of itself (POSIX: a USB adapter's manufacturer,
  // product and serial; Windows: the name the system gives the port).
  std::string maker{};
  std::string product{};
  std::string serial_number{};
};

// Each port 1..256 whose device is there now, in the order of the numbers,
// named as an open would name it (on POSIX COM<n> first, then the tables).
// POSIX: character devices that can be serial ports (no pty masters, no
// consoles), on-board ports only with a UART behind them, marked in use
// when another process holds a lock on them or, where it can be seen, has
// them open. Windows: the system's list of serial devices, and the COM
// names it knows now; whether a port is in use cannot be seen there.
std::vector<PresentPort> present_ports();

// The same without the look for holders, for a running program's notice.
std::vector<PresentPort> plugged_ports();

// One line per port, "COM33  /dev/ttyUSB0  FTDI FT232R USB UART, numero di
// serie A50285BI  /dev/serial/by-id/usb-...", the first three columns
// aligned; "Nessuna porta seriale presente" when there is none.
std::string port_list_text(const std::vector<PresentPort>& ports);

// "FTDI FT232R USB UART, numero di serie A50285BI"; "" when the adapter says
// nothing of itself.
std::string adapter_text(const PresentPort& port);

}  // namespace serial
