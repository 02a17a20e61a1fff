#include "console/screen/console_hold.hpp"

namespace console {

// A terminal outlives its program: there is nothing to hold.
void hold_console_before_exit(bool) {}

}  // namespace console
