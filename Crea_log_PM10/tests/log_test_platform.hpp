#pragma once
// What the file tests need to know about the system they run on.

namespace log_test {

// True when the Windows program runs under Wine, whose append-only handles
// do not keep concurrent appends whole the way Windows does.
bool running_under_wine();

}  // namespace log_test
