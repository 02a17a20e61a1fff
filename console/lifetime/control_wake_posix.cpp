/*
 * Gives POSIX callers a constant -1 handle and an empty wake.
 */
#include "console/lifetime/control_wake.hpp"

namespace console {

std::intptr_t control_wake_handle() { return -1; }

void wake_control_waits() noexcept {}

}  // namespace console
