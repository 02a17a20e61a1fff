#pragma once
// What the file tests need to know about the system they run on.

namespace log_test {

// True when the Windows program runs under Wine, whose append-only handles
// do not keep concurrent appends whole the way Windows does.
bool running_under_wine();

// The reason the system gives for a write to a directory where the log
// should be, in the words of the operator's notices.
const char* directory_in_the_way_reason();

}  // namespace log_test
