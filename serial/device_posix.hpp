#pragma once
// The terminal settings that init makes on POSIX, apart from the device so
// that their tests can check what a pty would not keep (a pty forces 8 data
// bits and no parity). Included only by the POSIX back end and its tests.

#include <termios.h>

#include "serial/device.hpp"

namespace serial::posix {

// Overwrites the line settings in a termios that tcgetattr returned: raw
// bytes, rate (0 keeps it), size, parity (mark and space too), stop bits, no
// flow control, receiver on, modem lines ignored, parity not checked. The
// read time-out (VMIN, VTIME) stays. False for a rate termios does not know.
bool overwrite_line_settings(termios& settings, const LineConfig& config);

}  // namespace serial::posix
