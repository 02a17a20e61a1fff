#pragma once
// A thread of the program's own that never takes a signal: the ending
// signals must reach the acquisition's wait, which alone wakes for them.
// POSIX: the thread starts with every signal blocked (the mask is
// inherited from the thread that starts it); Windows has no such signals.

#include <functional>
#include <thread>

namespace metrics {

std::thread start_quiet_thread(std::function<void()> body);

}  // namespace metrics
