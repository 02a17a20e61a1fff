#pragma once
// A thread of the program's own (the metrics writer, the publisher) that
// leaves the program's handled signals to the acquisition's wait, which alone
// wakes for them. POSIX: the thread starts with those signals blocked (the
// mask is inherited from the thread that starts it), and only those: a fault
// on it (SIGSEGV, SIGABRT, ...) still reaches its handler, which puts the
// terminal back. Windows has no such signals.

#include <functional>
#include <thread>

namespace threads {

std::thread start_quiet_thread(std::function<void()> body);

}  // namespace threads
